#include "device/preset_read_back.h"

#include "device/preset_block.h"
#include "device/register_map.h"

#include <memory>

std::vector<std::string> PresetWriteProblems(const WaveformDefinition& def)
{
    std::vector<std::string> arProblems = PresetBlockProblems(def);
    if (auto problem = FrequencyRegisterProblem(def.m_fFrequency))
        arProblems.insert(arProblems.begin(), *problem);
    return arProblems;
}

WaveformDefinition AsStoredInPresetBlock(const WaveformDefinition& def)
{
    auto pBuffer = std::make_unique<BlockBuffer>(); // 32 KiB: kept off the stack
    EncodePresetBlock(def, *pBuffer);
    return DecodedFrom(*pBuffer, def);
}

WaveformDefinition DecodedFrom(const BlockBuffer& buffer, const WaveformDefinition& base)
{
    WaveformDefinition decoded = base;
    DecodePresetBlock(buffer, decoded);
    return decoded;
}
