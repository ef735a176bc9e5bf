// The golden request logs' word lines and the message that names a changed word, on small logs
// written out by hand; and every recorded block write checked against its own fingerprint, so a
// word in a golden file is the word that was sent.
#include "golden_log_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Two pages of three words after a page register write, as a log holds them.
const std::string kLog = "start accepted\n"
                         "         0.000 ms  status \"Sending waveform data\"\n"
                         "\n"
                         "requests\n"
                         "         7.000 ms  W 0F04=0200  befc5090\n"
                         "         8.000 ms  W 1000 x3  0badf00d\n"
                         "                         0: 07D0 115A 2E18\n"
                         "        10.000 ms  W 0F04=0201  bffc5223\n"
                         "        11.000 ms  W 1000 x3  1badf00d\n"
                         "                         0: 0F23 145C 37D0\n";

std::string Replaced(std::string strText, const std::string& strOld, const std::string& strNew)
{
    const std::size_t nAt = strText.find(strOld);
    EXPECT_NE(nAt, std::string::npos) << strOld;
    return nAt == std::string::npos ? strText : strText.replace(nAt, strOld.size(), strNew);
}

TEST(GoldenLogFormat, WordLinesHoldSixteenWordsLedByTheFirstIndex)
{
    std::vector<std::uint16_t> words(18);
    for (std::size_t n = 0; n < words.size(); ++n)
        words[n] = static_cast<std::uint16_t>(0x1000 * (n % 16) + n);
    EXPECT_EQ(golden::WordLines(words),
              "                         0: 0000 1001 2002 3003 4004 5005 6006 7007 8008 9009 A00A "
              "B00B C00C D00D E00E F00F\n"
              "                        16: 0010 1011\n");
    EXPECT_EQ(golden::WordLines({}), "");
    EXPECT_EQ(golden::SentWords({0x01, 0x10, 0x10, 0x00, 0x00, 0x02, 0x04, 0x07, 0xD0, 0xFF, 0xFF}),
              (std::vector<std::uint16_t>{0x07D0, 0xFFFF}));
}

TEST(GoldenLogFormat, ADifferenceNamesThePageTheWordAndBothValues)
{
    const struct
    {
        const char* m_szName;
        std::string m_strActual;
        std::string m_strMessage;
    } cases[] = {
        {"equal", kLog, ""},
        {"one word of the second page",
         Replaced(Replaced(kLog, "0F23 145C 37D0", "0F23 145D 37D0"), "1badf00d", "12345678"),
         "page 0x0201 word 1: expected 0x145C got 0x145D (line 9)\n"},
        {"a word on each page",
         Replaced(Replaced(kLog, "07D0 115A 2E18", "07D0 115A 0000"), "0F23 145C", "FFFF 145C"),
         "page 0x0200 word 2: expected 0x2E18 got 0x0000 (line 6)\n"
         "page 0x0201 word 0: expected 0x0F23 got 0xFFFF (line 9)\n"},
        {"a status text", Replaced(kLog, "waveform data\"", "waveform data.\""),
         "line 2\n  golden:          0.000 ms  status \"Sending waveform data\"\n"
         "  now:             0.000 ms  status \"Sending waveform data.\"\n"},
        {"a word, then a page register",
         Replaced(Replaced(kLog, "115A", "115B"), "W 0F04=0201  bffc5223", "W 0F04=0202  c0fc53b6"),
         "page 0x0200 word 1: expected 0x115A got 0x115B (line 6)\n"
         "line 8\n  golden:         10.000 ms  W 0F04=0201  bffc5223\n"
         "  now:            10.000 ms  W 0F04=0202  c0fc53b6\n"},
        {"a request fewer", kLog.substr(0, kLog.find("        10.000")),
         "line 8\n  golden:         10.000 ms  W 0F04=0201  bffc5223\n  now:    (end)\n"},
        {"the same words under another fingerprint", Replaced(kLog, "0badf00d", "0badf00e"),
         "line 6\n  golden:          8.000 ms  W 1000 x3  0badf00d\n"
         "  now:             8.000 ms  W 1000 x3  0badf00e\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(golden::LogDifference(c.m_strActual, kLog), c.m_strMessage) << c.m_szName;
}

TEST(GoldenLogFormat, ManyChangedWordsAreCountedBeyondTheListed)
{
    std::vector<std::uint16_t> before(40, 0x1234);
    std::vector<std::uint16_t> after(40, 0x4321);
    const std::string strHead = "requests\n         8.000 ms  W 1000 x40  00000000\n";
    const std::string strMessage = golden::LogDifference(strHead + golden::WordLines(after),
                                                         strHead + golden::WordLines(before));
    EXPECT_NE(strMessage.find("page 0x? word 23: expected 0x1234 got 0x4321"), std::string::npos)
        << strMessage;
    EXPECT_EQ(strMessage.find("word 24:"), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find("... 16 more changed words"), std::string::npos) << strMessage;
}

// Rebuilds each block write's frame (address 1, function 16, start, count, byte count, words)
// from its line and its words; the fingerprint recorded beside it must be that frame's.
TEST(GoldenLogFormat, EveryRecordedBlockWriteMatchesItsFingerprint)
{
    int nFiles = 0;
    int nBlocks = 0;
    for (const auto& file : std::filesystem::directory_iterator(QUARVEX_GOLDEN_DIR)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string strText{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
        ++nFiles;
        for (const golden::LogEntry& entry : golden::ParseLog(strText)) {
            if (entry.m_words.empty())
                continue;
            const std::size_t nAt = entry.m_strText.find("  W ");
            ASSERT_NE(nAt, std::string::npos) << file.path() << ":" << entry.m_nLine;
            const unsigned nStart = std::stoul(entry.m_strText.substr(nAt + 4, 4), nullptr, 16);
            const std::size_t nCount = entry.m_words.size();
            std::vector<std::uint8_t> frame = {0x01,
                                               0x10,
                                               static_cast<std::uint8_t>(nStart >> 8),
                                               static_cast<std::uint8_t>(nStart & 0xFF),
                                               static_cast<std::uint8_t>(nCount >> 8),
                                               static_cast<std::uint8_t>(nCount & 0xFF),
                                               static_cast<std::uint8_t>(2 * nCount)};
            for (std::uint16_t w : entry.m_words) {
                frame.push_back(static_cast<std::uint8_t>(w >> 8));
                frame.push_back(static_cast<std::uint8_t>(w & 0xFF));
            }
            const std::string strRequest =
                "  W " + golden::Hex(nStart, 4) + " x" + std::to_string(nCount) + "  ";
            EXPECT_EQ(entry.m_strText.substr(nAt, strRequest.size()), strRequest)
                << file.path() << ":" << entry.m_nLine;
            char szFingerprint[16];
            std::snprintf(szFingerprint, sizeof szFingerprint, "%08x", golden::Fingerprint(frame));
            EXPECT_EQ(entry.m_strText.substr(nAt + strRequest.size()), szFingerprint)
                << file.path() << ":" << entry.m_nLine;
            ++nBlocks;
        }
    }
    EXPECT_GT(nFiles, 0);
    EXPECT_GT(nBlocks, 0);
}

} // namespace
