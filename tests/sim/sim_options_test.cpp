// quarvex-sim's command line: each option lands in its own field, bad values are refused.
#include "sim/sim_options.h"

#include <gtest/gtest.h>

namespace {

SimOptions Parse(const std::vector<std::string>& arArgs)
{
    SimOptions options;
    std::string strError;
    EXPECT_TRUE(ParseSimOptions(arArgs, options, strError)) << strError;
    return options;
}

TEST(SimOptionsTest, EveryOptionReachesItsField)
{
    SimOptions o = Parse({"--state",
                          "a.state",
                          "--version",
                          "2.10",
                          "--baud",
                          "115200",
                          "--drop",
                          "3,7",
                          "--drop-every",
                          "5",
                          "--bad-lrc",
                          "2",
                          "--bad-lrc-every",
                          "9",
                          "--exception",
                          "4",
                          "--exception-every",
                          "11",
                          "--exception-code",
                          "6",
                          "--delay",
                          "250",
                          "--split",
                          "--split-gap",
                          "40",
                          "--garbage",
                          "x\\r\\n\\x00\\xff",
                          "--lower-case",
                          "--corrupt-crc",
                          "31:2",
                          "--log"});
    EXPECT_EQ(o.m_strStateFile, "a.state");
    EXPECT_EQ(o.m_byMajor, 2);
    EXPECT_EQ(o.m_byMinor, 10);
    const FaultPlan& p = o.m_plan;
    EXPECT_EQ(p.m_nBaudRate, 115200);
    EXPECT_EQ(p.m_dropReply.m_setNumbers, (std::set<int>{3, 7}));
    EXPECT_EQ(p.m_dropReply.m_nEvery, 5);
    EXPECT_EQ(p.m_badLrc.m_setNumbers, (std::set<int>{2}));
    EXPECT_EQ(p.m_badLrc.m_nEvery, 9);
    EXPECT_EQ(p.m_exception.m_setNumbers, (std::set<int>{4}));
    EXPECT_EQ(p.m_exception.m_nEvery, 11);
    EXPECT_EQ(p.m_byExceptionCode, 6);
    EXPECT_EQ(p.m_nDelayMs, 250);
    EXPECT_TRUE(p.m_bSplitBytes);
    EXPECT_EQ(p.m_nSplitGapUs, 40);
    EXPECT_EQ(p.m_strGarbage, std::string("x\r\n\0\xff", 5));
    EXPECT_TRUE(p.m_bLowerCase);
    EXPECT_EQ(p.m_nCorruptCrcArea, 31);
    EXPECT_EQ(p.m_nCorruptCrcReads, 2);
    EXPECT_TRUE(o.m_bLog);

    EXPECT_EQ(Parse({"--corrupt-crc", "18"}).m_plan.m_nCorruptCrcReads, 1);
    EXPECT_TRUE(Parse({"--help"}).m_bHelp);
    EXPECT_EQ(Parse({}).m_plan.m_nBaudRate, 0) << "no pacing unless asked";
}

TEST(SimOptionsTest, BadValuesAreRefusedWithTheirOption)
{
    for (const std::vector<std::string>& arArgs :
         std::vector<std::vector<std::string>>{{"--version", "1"},
                                               {"--version", "256.0"},
                                               {"--baud", "fast"},
                                               {"--baud", "0"},
                                               {"--drop", "1,,2"},
                                               {"--drop", "0"},
                                               {"--delay", "-1"},
                                               {"--corrupt-crc", "8"},
                                               {"--corrupt-crc", "25:1"},
                                               {"--corrupt-crc", "31:0"},
                                               {"--garbage", "\\q"},
                                               {"--garbage", "\\x4"},
                                               {"--state", ""},
                                               {"--delay"},
                                               {"stray"}}) {
        SimOptions options;
        std::string strError;
        EXPECT_FALSE(ParseSimOptions(arArgs, options, strError)) << arArgs[0];
        EXPECT_NE(strError.find(arArgs[0]), std::string::npos) << strError;
    }
}

TEST(SimOptionsTest, AnUnknownOptionIsCalledUnknownWhereverItStands)
{
    struct Case
    {
        std::vector<std::string> m_arArgs;
        std::string m_strError;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--log", "--bogus"}, "unknown option --bogus"},
        {{"--bogus", "1"}, "unknown option --bogus"},
        {{"stray"}, "unknown argument stray"},
        {{"--delay"}, "--delay needs a value"},
        {{"--log", "--garbage"}, "--garbage needs a value"},
    };
    for (const Case& c : cases) {
        SimOptions options;
        std::string strError;
        EXPECT_FALSE(ParseSimOptions(c.m_arArgs, options, strError));
        EXPECT_EQ(strError, c.m_strError);
    }
}

} // namespace
