// The export file: FF FE, then for presets 1 to 7 a "[Waveform%d]" header line and the 2068
// lines of that preset's definition. It is written section by section while the presets are
// read from the generator, and takes the chosen name only when the last section is written.
#pragma once

#include "files/atomic_file.h"
#include "files/file_result.h"
#include "files/line_list.h"
#include "waveform/waveform_definition.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

constexpr int kExportPresetCount = 7;

// Appends the header line of preset nPreset and its definition with its m_nPreset line
// reading nPreset.
void AppendExportSection(std::u16string& out, int nPreset, const WaveformDefinition& def);

// The definitions of presets 1 ... 7 (m_nPreset set) as an import loads them from the lines
// of an export file: each load takes, for every key, the first line left.
std::vector<WaveformDefinition> LoadExportSections(CLineList& lines);

// The bytes of the whole export file of the definitions of presets 1 ... 7 (in that order),
// for standard output or an SCPI block.
std::vector<std::uint8_t> ExportFileBytes(const std::vector<WaveformDefinition>& arPresets);

class CExportFile
{
public:
    // Starts the file with its byte-order mark; frCannotCreate on failure.
    FileResult Create(const std::filesystem::path& path);

    // Appends the section of one preset; frWriteFailed once a write has failed.
    FileResult WriteSection(int nPreset, const WaveformDefinition& def);

    // The sections of presets 1 ... 7 (in that order), then Finish.
    FileResult WriteAndFinish(const std::vector<WaveformDefinition>& arPresets);

    // Puts the complete file in place; frWriteFailed when that or any write failed, with any
    // earlier file of that name unchanged.
    FileResult Finish();

    // Drops the sections written so far; any earlier file of that name is unchanged.
    void Abandon() { m_file.Abandon(); }

    bool IsOpen() const { return m_file.IsOpen(); }

private:
    CAtomicFile m_file;
};
