// The sample words read back against those written: which channel and instant differ, both
// words, the first few listed and all counted.
#include "device/block_buffer.h"
#include "device/sample_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Words that carry their channel in the top four bits, as the generator's samples do.
std::vector<std::uint16_t> Samples(int nInstants)
{
    std::vector<std::uint16_t> words;
    for (int t = 0; t < nInstants; ++t)
        for (int c = 0; c < 8; ++c)
            words.push_back(static_cast<std::uint16_t>(c << 12 | ((t * 37 + c) & 0x0FFF)));
    return words;
}

struct ChangeCase
{
    const char* m_szWhat;
    std::vector<int> m_arChangedIndices; // words of the read copy made different
    int m_nCount;
    int m_nFirstChannel;
    int m_nFirstInstant;
};

class SampleCompareCases : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(SampleCompareCases, NamesChannelInstantAndBothWords)
{
    const ChangeCase& testCase = GetParam();
    const std::vector<std::uint16_t> written = Samples(256);
    std::vector<std::uint16_t> read = written;
    for (int nIndex : testCase.m_arChangedIndices)
        read[static_cast<std::size_t>(nIndex)] ^= 0x0055;

    const SampleComparison comparison = CompareSamples(written, read);
    EXPECT_EQ(comparison.m_nCount, testCase.m_nCount);
    ASSERT_EQ(comparison.m_listed.size(),
              std::min<std::size_t>(kListedSampleDifferences, testCase.m_arChangedIndices.size()));
    if (comparison.m_listed.empty())
        return;
    const SampleDifference& first = comparison.m_listed.front();
    EXPECT_EQ(first.m_nChannel, testCase.m_nFirstChannel);
    EXPECT_EQ(first.m_nInstant, testCase.m_nFirstInstant);
    const auto nFirst = static_cast<std::size_t>(testCase.m_arChangedIndices.front());
    EXPECT_EQ(first.m_wWritten, written[nFirst]);
    EXPECT_EQ(first.m_wRead, read[nFirst]);
    EXPECT_EQ(first.m_wWritten >> 12, first.m_nChannel) << "the word's own channel bits";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SampleCompareCases,
    ::testing::Values(ChangeCase{"none", {}, 0, 0, 0}, ChangeCase{"first", {0}, 1, 0, 0},
                      ChangeCase{"I3 at instant 5", {5 * 8 + 6}, 1, 6, 5},
                      ChangeCase{"last", {256 * 8 - 1}, 1, 7, 255},
                      ChangeCase{"a tail of twenty",
                                 {2028, 2029, 2030, 2031, 2032, 2033, 2034, 2035, 2036, 2037,
                                  2038, 2039, 2040, 2041, 2042, 2043, 2044, 2045, 2046, 2047},
                                 20,
                                 4,
                                 253}),
    [](const auto& info) {
        std::string strName;
        for (const char* p = info.param.m_szWhat; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                strName += *p;
        return strName;
    });

TEST(SampleCompare, WordsMissingFromTheReadCountAsErased)
{
    const std::vector<std::uint16_t> written = Samples(2);
    std::vector<std::uint16_t> read(written.begin(), written.begin() + 10);
    const SampleComparison comparison = CompareSamples(written, read);
    EXPECT_EQ(comparison.m_nCount, 6);
    ASSERT_FALSE(comparison.m_listed.empty());
    EXPECT_EQ(comparison.m_listed.front().m_wRead, kAbsentWord);
    EXPECT_EQ(comparison.m_listed.front().m_nInstant, 1);
    EXPECT_EQ(comparison.m_listed.front().m_nChannel, 2);
}

TEST(SampleCompare, ListedDifferencesBecomeReportFields)
{
    SampleComparison comparison;
    comparison.m_listed = {{0, 768, 0x0123, 0x0FFF}, {6, 3, 0x6ABC, 0x6ABD}};
    comparison.m_nCount = 2;
    const std::vector<FieldDifference> fields = SampleDifferenceFields(comparison, 7);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].m_nPreset, 7);
    EXPECT_EQ(fields[0].m_strKey, "sample V1 instant 768");
    EXPECT_EQ(fields[0].m_strA, "291");
    EXPECT_EQ(fields[0].m_strB, "4095");
    EXPECT_EQ(fields[1].m_strKey, "sample I3 instant 3");
}

} // namespace
