// The words of a block write as the golden request logs write them, and the comparison that
// says, when a log differs, which word of which page changed and what it was and is now.
//
// A block write's request line ends with the fingerprint of its whole frame; below it follow
// the data words of the frame, 16 to a line, each line led by the index of its first word:
//          8.000 ms  W 1000 x128  a1e48d68
//                         0: 07D0 115A 2E18 37D0 ...
//                        16: 0F23 145C ...
// A page is the value last written to the page register (W 0F04=0201) before the block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace golden {

constexpr std::size_t kWordsPerLine = 16;
constexpr std::size_t kMaxWordDifferences = 24; // listed one a line; the rest counted
constexpr const char* kPageRegisterWrite = "W 0F04=";

// FNV-1a over the request's address, function and data.
inline std::uint32_t Fingerprint(const std::vector<std::uint8_t>& abyPdu)
{
    std::uint32_t nHash = 2166136261u;
    for (std::uint8_t by : abyPdu)
        nHash = (nHash ^ by) * 16777619u;
    return nHash;
}

inline std::string Hex(unsigned nValue, int nDigits)
{
    char szText[16];
    std::snprintf(szText, sizeof szText, "%0*X", nDigits, nValue);
    return szText;
}

// The data words of a function 16 request (after address, function, start, count and byte
// count), high byte first, exactly as they were sent.
inline std::vector<std::uint16_t> SentWords(const std::vector<std::uint8_t>& abyPdu)
{
    constexpr std::size_t kDataAt = 7;
    std::vector<std::uint16_t> words;
    for (std::size_t n = kDataAt; n + 1 < abyPdu.size(); n += 2)
        words.push_back(static_cast<std::uint16_t>(abyPdu[n] << 8 | abyPdu[n + 1]));
    return words;
}

inline std::string WordLines(const std::vector<std::uint16_t>& words)
{
    std::string strOut;
    for (std::size_t n = 0; n < words.size(); ++n) {
        if (n % kWordsPerLine == 0) {
            char szIndex[32];
            std::snprintf(szIndex, sizeof szIndex, "%26zu:", n);
            strOut += szIndex;
        }
        strOut += ' ' + Hex(words[n], 4);
        if (n % kWordsPerLine == kWordsPerLine - 1 || n + 1 == words.size())
            strOut += '\n';
    }
    return strOut;
}

// The words of a word line, or nothing when the line is no word line.
inline std::optional<std::pair<std::size_t, std::vector<std::uint16_t>>>
ParseWordLine(const std::string& strLine)
{
    std::istringstream in(strLine);
    std::size_t nFirst = 0;
    char chColon = 0;
    if (!(in >> nFirst >> chColon) || chColon != ':')
        return std::nullopt;
    std::vector<std::uint16_t> words;
    std::string strWord;
    while (in >> strWord) {
        if (strWord.size() != 4 ||
            strWord.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            return std::nullopt;
        words.push_back(static_cast<std::uint16_t>(std::stoul(strWord, nullptr, 16)));
    }
    if (words.empty())
        return std::nullopt;
    return std::make_pair(nFirst, std::move(words));
}

// One line of a log with the words listed under it.
struct LogEntry
{
    int m_nLine = 0; // numbered from 1
    std::string m_strText;
    std::vector<std::uint16_t> m_words;

    // The request without the fingerprint that ends a block write's line: the words below it
    // say more than the fingerprint does.
    std::string Head() const
    {
        if (m_words.empty())
            return m_strText;
        return m_strText.substr(0, m_strText.find_last_not_of("0123456789abcdef") + 1);
    }
};

inline std::vector<LogEntry> ParseLog(const std::string& strText)
{
    std::vector<LogEntry> entries;
    std::istringstream in(strText);
    std::string strLine;
    for (int nLine = 1; std::getline(in, strLine); ++nLine) {
        const auto words = ParseWordLine(strLine);
        if (words && !entries.empty() && words->first == entries.back().m_words.size())
            entries.back().m_words.insert(entries.back().m_words.end(), words->second.begin(),
                                          words->second.end());
        else
            entries.push_back({nLine, strLine, {}});
    }
    return entries;
}

inline std::string LineDifference(const LogEntry* pActual, const LogEntry* pExpected)
{
    const int nLine = pExpected ? pExpected->m_nLine : pActual->m_nLine;
    return "line " + std::to_string(nLine) +
           "\n  golden: " + (pExpected ? pExpected->m_strText : "(end)") +
           "\n  now:    " + (pActual ? pActual->m_strText : "(end)") + "\n";
}

// Empty when the two logs are equal. Otherwise every changed word of a block write, as
// "page 0x0201 word 17: expected 0x07D0 got 0x07D1", up to the first line that differs in
// anything but its words, which is shown in both versions.
inline std::string LogDifference(const std::string& strActual, const std::string& strExpected)
{
    if (strActual == strExpected)
        return {};
    const std::vector<LogEntry> actual = ParseLog(strActual);
    const std::vector<LogEntry> expected = ParseLog(strExpected);
    std::string strOut;
    std::string strPage = "?";
    std::size_t nWordDifferences = 0;
    for (std::size_t n = 0; n < std::max(actual.size(), expected.size()); ++n) {
        const LogEntry* pA = n < actual.size() ? &actual[n] : nullptr;
        const LogEntry* pE = n < expected.size() ? &expected[n] : nullptr;
        if (!pA || !pE || pA->Head() != pE->Head() || pA->m_words.size() != pE->m_words.size() ||
            (pA->m_words == pE->m_words && pA->m_strText != pE->m_strText))
            return strOut + LineDifference(pA, pE);
        const std::size_t nPageAt = pE->m_strText.find(kPageRegisterWrite);
        if (nPageAt != std::string::npos)
            strPage = pE->m_strText.substr(nPageAt + std::string(kPageRegisterWrite).size(), 4);
        for (std::size_t w = 0; w < pE->m_words.size(); ++w) {
            if (pA->m_words[w] == pE->m_words[w])
                continue;
            if (++nWordDifferences <= kMaxWordDifferences)
                strOut += "page 0x" + strPage + " word " + std::to_string(w) + ": expected 0x" +
                          Hex(pE->m_words[w], 4) + " got 0x" + Hex(pA->m_words[w], 4) + " (line " +
                          std::to_string(pE->m_nLine) + ")\n";
        }
    }
    if (nWordDifferences > kMaxWordDifferences)
        strOut += "... " + std::to_string(nWordDifferences - kMaxWordDifferences) +
                  " more changed words\n";
    return strOut.empty() ? "the texts differ only in their line ends\n" : strOut;
}

} // namespace golden
