#include "waveform/sample_block.h"

#include "waveform/waveform_definition.h"

#include <algorithm>

std::vector<std::uint8_t> SampleBlock::Bytes(std::size_t count) const
{
    count = std::min(count, kWordCount);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(m_arWords[i] >> 8));
        bytes.push_back(static_cast<std::uint8_t>(m_arWords[i] & 0xFFu));
    }
    return bytes;
}

std::uint16_t PackSampleWord(int channel, int value)
{
    const auto code = static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) >> 4);
    return static_cast<std::uint16_t>((static_cast<unsigned>(channel & 0xF) << 12) | code);
}

std::size_t SentWordCount(int preset)
{
    return IsInrushPreset(preset) ? SampleBlock::kWordCount : SampleBlock::kPresetWordCount;
}
