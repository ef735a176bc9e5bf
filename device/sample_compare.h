// The sample words read back from a preset's area against those a write of it stores: which
// channel and instant differ, and both words. A write cut off halfway leaves new pages before
// old ones, which only the samples show; the preset block alone can match.
#pragma once

#include "files/definition_compare.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct SampleDifference
{
    int m_nChannel = 0;           // 0 ... 7, V1 V2 V3 VN I1 I2 I3 IN
    int m_nInstant = 0;           // the sample's instant from the area's first word
    std::uint16_t m_wWritten = 0; // what the write stores
    std::uint16_t m_wRead = 0;    // what the generator gave back
};

struct SampleComparison
{
    std::vector<SampleDifference> m_listed; // the first differences, in storage order
    int m_nCount = 0;                       // all words that differ
};

// How many differences a comparison lists; enough to see where a cut-off write stopped.
constexpr std::size_t kListedSampleDifferences = 8;

// Word by word over the written words; a word missing from what was read counts as differing
// (read as kAbsentWord, the erased value).
SampleComparison CompareSamples(std::span<const std::uint16_t> written,
                                std::span<const std::uint16_t> read);

// The listed differences as fields of a difference report: key "sample V1 instant 17", the
// written word, the word read (decimal, as every value of a report is a number).
std::vector<FieldDifference> SampleDifferenceFields(const SampleComparison& comparison,
                                                    int nPreset);
