// The copy of a waveform definition that the generator keeps beside each preset's samples, so
// that a preset can be read back for editing: 2070 words of fixed layout and a CRC.
#pragma once

#include "device/block_buffer.h"
#include "device/scaled_word.h"
#include "waveform/waveform_definition.h"

#include <string>
#include <string_view>
#include <vector>

constexpr int kPresetBlockLength = 2071; // words, the CRC included

// Most values are kept in hundredths of their unit (scaled_word.h): the harmonic phases and the
// angles among them hold -327.68 ... 327.67.
constexpr double kPresetFactor = 100.0;
constexpr double kLowestPresetValue = kLowestWord / kPresetFactor;
constexpr double kHighestPresetValue = kHighestWord / kPresetFactor;

// Fills the whole buffer with 0xFFFF, then the layout and the CRC; returns 2071. Defined for
// any definition: a value that does not fit keeps only the low 16 bits of its scaled form
// (PresetBlockProblems names such values beforehand).
int EncodePresetBlock(const WaveformDefinition& def, BlockBuffer& buffer);

// Resets the definition (its levels stay), stores every word that is not 0xFFFF, folds the
// two level words into the scales, then checks the CRC. The decoded values stay whatever the
// check finds.
BlockDecodeResult DecodePresetBlock(const BlockBuffer& buffer, WaveformDefinition& def);

// One message per field that would not read back as itself, in block order, e.g.
// "Normal V3 Fundamental phase -725° is below the lowest the generator holds, -327.68°.".
// Empty when all fit.
std::vector<std::string> PresetBlockProblems(const WaveformDefinition& def);

// The field that a definition-file key names, in the operator's words, as the messages above
// name it: "V12 angle", "Normal V3 Harmonic 14 phase", "Transient duration". Empty for a key
// the preset block does not keep (m_nPreset) and for a text that is no key.
std::string PresetFieldCaption(std::string_view key);
