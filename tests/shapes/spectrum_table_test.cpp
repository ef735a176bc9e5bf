#include "shapes/spectrum_table.h"

#include <gtest/gtest.h>

namespace {

TEST(SpectrumTableTest, ReadsLinesWithHeaderCommentsAndAnyLineEnd)
{
    const SpectrumTable table = ReadSpectrumTable(
        "\xEF\xBB\xBForder,percent,phase\r\n# from the scope\r\n3, 20 ,180\n\n7,5\r1,100,-10");
    ASSERT_TRUE(table.Ok()) << table.m_strError;
    ASSERT_EQ(table.m_arLines.size(), 3u);
    EXPECT_EQ(table.m_arLines[0].m_nOrder, 3);
    EXPECT_EQ(table.m_arLines[0].m_fPercent, 20.0);
    EXPECT_EQ(table.m_arLines[0].m_fPhase, 180.0);
    EXPECT_EQ(table.m_arLines[1].m_fPhase, 0.0);
    EXPECT_EQ(table.m_arLines[2].m_fPhase, -10.0);
}

struct BadTable
{
    const char* m_strName;
    const char* m_strText;
    int m_nLine;
    const char* m_strReason;
};

class SpectrumTableRefusalTest : public testing::TestWithParam<BadTable>
{
};

TEST_P(SpectrumTableRefusalTest, NamesTheLineAndTheReason)
{
    const SpectrumTable table = ReadSpectrumTable(GetParam().m_strText);
    EXPECT_FALSE(table.Ok());
    EXPECT_TRUE(table.m_arLines.empty());
    EXPECT_EQ(table.m_nErrorLine, GetParam().m_nLine);
    EXPECT_NE(table.m_strError.find(GetParam().m_strReason), std::string::npos) << table.m_strError;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumTableRefusalTest,
    testing::Values(BadTable{"Empty", "", 1, "no harmonic"},
                    BadTable{"OnlyHeader", "order,percent\n", 1, "no harmonic"},
                    BadTable{"Order64", "3,1\n64,1\n", 2, "1..63"},
                    BadTable{"OrderZero", "0,1\n", 1, "1..63"},
                    BadTable{"TwoHeaders", "order,percent\nh,p\n", 2, "whole number"},
                    BadTable{"Twice", "5,1\n5,2\n", 2, "given twice"},
                    BadTable{"PercentWord", "5,lots\n", 1, "percent"},
                    BadTable{"PercentNegative", "5,-1\n", 1, "0..1000"},
                    BadTable{"PhaseNotANumber", "5,1,nan\n", 1, "phase"},
                    BadTable{"FourFields", "5,1,2,3\n", 1, "order,percent"},
                    BadTable{"FundamentalNotAll", "1,50\n", 1, "100"},
                    BadTable{"OrderFraction", "2.5,1\n", 1, "whole number"}),
    [](const testing::TestParamInfo<BadTable>& info) { return info.param.m_strName; });

} // namespace
