// What a preset holds once a definition has been written into it: the comparison of a preset
// read back from the generator with a definition, which must not count what the preset block
// cannot carry (hundredths, levels folded into the scales) as a difference.
#pragma once

#include "device/block_buffer.h"
#include "waveform/waveform_definition.h"

#include <string>
#include <vector>

// What Write Waveforms refuses before sending anything: the frequency register's problem,
// then every field the preset block cannot hold. Empty when the definition can be written.
std::vector<std::string> PresetWriteProblems(const WaveformDefinition& def);

// The definition as a preset read back gives it once it has been written: encoded into a
// preset block and decoded again, by the block's own codec.
WaveformDefinition AsStoredInPresetBlock(const WaveformDefinition& def);

// Decodes a preset block into a copy of base (whose levels and preset it keeps), as a preset
// read decodes into the editor's definition.
WaveformDefinition DecodedFrom(const BlockBuffer& buffer, const WaveformDefinition& base);
