#include "device/sample_compare.h"

#include "device/block_buffer.h"
#include "waveform/waveform_definition.h"

#include <string>

SampleComparison CompareSamples(std::span<const std::uint16_t> written,
                                std::span<const std::uint16_t> read)
{
    SampleComparison comparison;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const std::uint16_t wRead = i < read.size() ? read[i] : kAbsentWord;
        if (wRead == written[i])
            continue;
        ++comparison.m_nCount;
        if (comparison.m_listed.size() < kListedSampleDifferences)
            comparison.m_listed.push_back({static_cast<int>(i % kChannelCount),
                                           static_cast<int>(i / kChannelCount), written[i], wRead});
    }
    return comparison;
}

std::vector<FieldDifference> SampleDifferenceFields(const SampleComparison& comparison, int nPreset)
{
    std::vector<FieldDifference> fields;
    for (const SampleDifference& difference : comparison.m_listed)
        fields.push_back({nPreset,
                          std::string("sample ") + kChannelNames[difference.m_nChannel] +
                              " instant " + std::to_string(difference.m_nInstant),
                          std::to_string(difference.m_wWritten),
                          std::to_string(difference.m_wRead)});
    return fields;
}
