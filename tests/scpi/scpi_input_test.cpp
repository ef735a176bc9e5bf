// The bytes of a client cut into messages: line ends, blocks holding any byte, and bad input
// that costs one error and the rest of its line, never the connection.
#include "scpi/scpi_errors.h"
#include "scpi/scpi_input.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace scpi;

namespace {

// A message as "M:<text>", an error as "E:<number>".
std::vector<std::string> Describe(const std::vector<InputEvent>& events)
{
    std::vector<std::string> arText;
    for (const InputEvent& event : events)
        arText.push_back(event.m_nError == 0 ? "M:" + event.m_strMessage
                                             : "E:" + std::to_string(event.m_nError));
    return arText;
}

std::vector<std::string> FeedWhole(const std::string& strBytes, std::size_t nLimit = 64)
{
    CScpiInput input(nLimit);
    std::vector<InputEvent> events;
    input.Feed(strBytes, events);
    return Describe(events);
}

std::vector<std::string> FeedByteByByte(const std::string& strBytes, std::size_t nLimit = 64)
{
    CScpiInput input(nLimit);
    std::vector<InputEvent> events;
    for (const char ch : strBytes)
        input.Feed(std::string_view(&ch, 1), events);
    return Describe(events);
}

struct InputCase
{
    const char* m_szName;
    std::string m_strBytes;
    std::vector<std::string> m_arExpected;
};

const std::vector<InputCase> kInputCases = {
    {"lf ends a line", "*IDN?\n", {"M:*IDN?"}},
    {"cr lf ends a line", "*IDN?\r\nSYST:ERR?\r\n", {"M:*IDN?", "M:SYST:ERR?"}},
    {"no line end yet: nothing", "*IDN?", {}},
    {"empty line is an empty message", "\n", {"M:"}},
    {"lf inside a block is data",
     std::string("CAL:DATA #13a\nb\n"),
     {std::string("M:CAL:DATA #13a\nb")}},
    {"block then ; then more", "PRES:ALL #12ab;*OPC?\n", {"M:PRES:ALL #12ab;*OPC?"}},
    {"zero-length block", "CAL:DATA #10\n", {"M:CAL:DATA #10"}},
    {"non-ascii skips the line only", "PRES 2\xC3\xA9;X\nSYST:ERR?\n", {"E:-102", "M:SYST:ERR?"}},
    {"indefinite block refused", "CAL:DATA #0abc\n*OPC?\n", {"E:-160", "M:*OPC?"}},
    {"length digits missing", "CAL:DATA #3a\n*OPC?\n", {"E:-160", "M:*OPC?"}},
    {"block length lies short", "CAL:DATA #13abcdef\n*OPC?\n", {"E:-160", "M:*OPC?"}},
    {"block length lies long: next line eaten, error, then fine",
     "CAL:DATA #19abc\nxyz\n*OPC?\nSYST:ERR?\n",
     {"E:-160", "M:SYST:ERR?"}},
    {"line over the limit", std::string(70, 'A') + "\n*OPC?\n", {"E:-223", "M:*OPC?"}},
    {"block over the limit",
     "CAL:DATA #3100" + std::string(100, 'x') + "\n*OPC?\n",
     {"E:-223", "M:*OPC?"}},
    {"quoted # is no block", "X \"#9\"\n", {"M:X \"#9\""}},
    {"hex-like # is text", "X #H1F\n", {"M:X #H1F"}},
};

class InputTable : public ::testing::TestWithParam<InputCase>
{
};

TEST_P(InputTable, CutsTheBytesIntoMessagesAndErrors)
{
    const InputCase& testCase = GetParam();
    EXPECT_EQ(FeedWhole(testCase.m_strBytes), testCase.m_arExpected);
    // However the bytes are split on the way, the same messages come out.
    EXPECT_EQ(FeedByteByByte(testCase.m_strBytes), testCase.m_arExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputTable, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& info) {
                             std::string strName;
                             for (const char* p = info.param.m_szName; *p; ++p)
                                 strName += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return strName;
                         });

TEST(ScpiInput, HoldsNoMoreThanTheLimitHoweverLongTheLine)
{
    const std::size_t nLimit = 1000;
    CScpiInput input(nLimit);
    std::vector<InputEvent> events;
    const std::string strChunk(4096, 'A');
    for (int i = 0; i < 100; ++i) {
        input.Feed(strChunk, events);
        EXPECT_LE(input.Held(), nLimit);
    }
    input.Feed("\n*IDN?\n", events);
    EXPECT_EQ(Describe(events), (std::vector<std::string>{"E:-223", "M:*IDN?"}));
}

TEST(ScpiInput, AnUnfinishedBlockIsHeldNotGiven)
{
    CScpiInput input;
    std::vector<InputEvent> events;
    input.Feed("PRES:DATA 7,#41000abc", events);
    EXPECT_TRUE(events.empty());
    EXPECT_GT(input.Held(), 0u);
}

} // namespace
