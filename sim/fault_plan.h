// What the virtual generator does wrong on purpose, so that tests see the link's failure paths.
// Requests are numbered from 1 in the order they arrive (the request log's numbers).
#pragma once

#include <cstdint>
#include <set>
#include <string>

// Chooses requests by number: the listed ones, and every Nth (N > 0).
struct RequestSelector
{
    std::set<int> m_setNumbers;
    int m_nEvery = 0;

    bool Matches(int nRequest) const;
    bool IsEmpty() const { return m_setNumbers.empty() && m_nEvery <= 0; }
};

struct FaultPlan
{
    RequestSelector m_dropReply;        // carried out, but the reply never leaves
    RequestSelector m_badLrc;           // the reply's LRC is off by one
    RequestSelector m_exception;        // refused with an exception reply, nothing carried out
    std::uint8_t m_byExceptionCode = 4; // slave device failure

    int m_nDelayMs = 0;         // before every reply starts
    bool m_bSplitBytes = false; // every byte of a reply on its own, m_nSplitGapUs apart
    int m_nSplitGapUs = 500;
    std::string m_strGarbage;  // sent before every reply
    bool m_bLowerCase = false; // replies in lower-case hexadecimal

    // The stored block of this area (17 ... 24 or 31) reads back with a wrong CRC word on the
    // next m_nCorruptCrcReads reads of the page that holds it.
    int m_nCorruptCrcArea = 0;
    int m_nCorruptCrcReads = 0;

    // Bytes take 10 bits of wire time each, both ways; 0 for no pacing.
    int m_nBaudRate = 0;
};
