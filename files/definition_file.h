// The waveform definition file: UTF-16 little-endian key=value lines, one per field and per
// harmonic-table entry, and the reading routine that the export file shares.
#pragma once

#include "files/byte_source.h"
#include "files/definition_keys.h"
#include "files/file_result.h"
#include "files/line_list.h"
#include "files/text_reader.h"
#include "waveform/waveform_definition.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

constexpr int kDefinitionLineCount = 2068;

// Appends the definition's 2068 lines, each key "=" value CR LF; no byte-order mark.
void SaveDefinition(const WaveformDefinition& def, std::u16string& out);

// The same lines with the m_nPreset line reading nPreset instead of the definition's own.
void SaveDefinitionAsPreset(const WaveformDefinition& def, int nPreset, std::u16string& out);

// One key's value as its line holds it (nPreset for the m_nPreset key), and the reading of such
// a value into the definition: the two halves of a save and a load, one key at a time.
void AppendDefinitionValue(std::u16string& out, const WaveformDefinition& def,
                           const DefinitionKey& key, int nPreset);
void StoreDefinitionValue(WaveformDefinition& def, const DefinitionKey& key,
                          std::u16string_view text);

// Resets the definition, then takes for every key but m_nPreset, in file order, the first line
// left for it out of the list and reads its value. Keys without a line keep their reset value;
// lines of other keys stay. m_nPreset, m_fMidScale and both levels are left as they are.
// The caller refreshes the lists, recomputes the waveforms and shows the definition.
void LoadDefinition(WaveformDefinition& def, CLineList& lines);

// How many definitions, loaded one after another, the lines hold: whole (every key that a load
// reads has a line for each) and at least in part. An export file of seven presets holds seven
// whole; one cut off in the middle of its fourth holds three whole and four in part.
struct DefinitionCount
{
    int m_nWhole = 0;
    int m_nInPart = 0;
};
DefinitionCount CountDefinitions(const CLineList& lines);

// Reads every line with ReadTextLine into the list; blank lines are skipped.
void ReadDefinitionLines(CTextReader& reader, CLineList& lines);

// Checks the byte-order mark and reads the lines that follow it. On failure the list is left
// as it was.
FileResult ReadDefinitionText(CByteSource& source, CLineList& lines);

// Opens the file and reads it as ReadDefinitionText does (Load and Import).
FileResult ReadDefinitionFile(const std::filesystem::path& path, CLineList& lines);

// Writes FF FE and the definition's lines to the file in full or not at all (Save).
FileResult SaveDefinitionFile(const std::filesystem::path& path, const WaveformDefinition& def);
// The bytes SaveDefinitionFile writes: a UTF-16LE byte order mark and the text.
std::vector<std::uint8_t> DefinitionFileBytes(const WaveformDefinition& def);

// Appends the text as UTF-16 little-endian bytes whatever the host's byte order.
void AppendUtf16Le(std::vector<std::uint8_t>& bytes, std::u16string_view text);
