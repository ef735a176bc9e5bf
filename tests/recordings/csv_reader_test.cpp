#include "recordings/csv_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
TEST(CsvReader, ReadsTimeAndChannelsWithTheirUnits)
{
    const auto read =
        ParseCsv("Time [ms],U1 [V], \"I1, phase A\" (A)\r\n0,1.5,2\r\n0.25,-1e-1,3\r\n", "s.csv");
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    const Recording& rec = *read.m_recording;
    ASSERT_EQ(rec.m_channels.size(), 2u);
    EXPECT_EQ(rec.m_channels[0].m_strName, "U1");
    EXPECT_EQ(rec.m_channels[0].m_strUnit, "V");
    EXPECT_EQ(rec.m_channels[1].m_strName, "I1, phase A");
    EXPECT_EQ(rec.m_channels[1].m_strUnit, "A");
    EXPECT_DOUBLE_EQ(rec.m_fTimes[1], 0.25e-3);
    EXPECT_EQ(rec.m_channels[0].m_fValues[1], -0.1);
    EXPECT_EQ(rec.m_strDataFormat, "CSV");
}

TEST(CsvReader, SemicolonsWithDecimalCommasMissingValuesAndATrailingSeparator)
{
    const auto read = ParseCsv("t;U1;U2;\n1,5;2,25;;\n2,5; 3 ;4;\n\x1a", "d.csv");
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    const Recording& rec = *read.m_recording;
    ASSERT_EQ(rec.m_channels.size(), 2u);
    EXPECT_EQ(rec.m_fTimes[1], 1.0);
    EXPECT_EQ(rec.m_channels[0].m_fValues[0], 2.25);
    EXPECT_TRUE(std::isnan(rec.m_channels[1].m_fValues[0]));
    EXPECT_EQ(rec.m_channels[0].m_fValues[1], 3.0);
}

struct Malformed
{
    const char* m_name;
    const char* m_text;
    std::int64_t m_nLine;
    const char* m_reasonPart;
};

class CsvMalformed : public testing::TestWithParam<Malformed>
{
};

TEST_P(CsvMalformed, IsRefusedWithItsLineAndReason)
{
    const Malformed& c = GetParam();
    const auto read = ParseCsv(c.m_text, "bad.csv");
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.m_problem.m_strFile, "bad.csv");
    EXPECT_EQ(read.m_problem.m_nLine, c.m_nLine) << read.m_problem.Describe();
    EXPECT_NE(read.m_problem.m_strReason.find(c.m_reasonPart), std::string::npos)
        << read.m_problem.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvMalformed,
    testing::Values(Malformed{"Empty", "\n\n", 1, "no header"},
                    Malformed{"OnlyTime", "t\n0\n", 1, "at least one channel"},
                    Malformed{"NoHeader", "0,1\n1,2\n", 1, "no header"},
                    Malformed{"TimeUnitUnknown", "t [V],U\n0,1\n", 1, "unit"},
                    Malformed{"FieldCount", "t,U\n0,1\n1,2,3\n", 3, "3 fields"},
                    Malformed{"TimeNoNumber", "t,U\n0,1\nlater,2\n", 3, "time"},
                    Malformed{"ValueNoNumber", "t,U\n0,1\n1,high\n", 3, "channel U"},
                    Malformed{"TimeGoesBack", "t,U\n1,1\n0.5,2\n", 3, "goes back"}),
    [](const auto& info) { return std::string(info.param.m_name); });
} // namespace
