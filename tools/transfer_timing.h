// Measures a transfer against the wire time of its characters: from the first request sent to
// the last reply received, and the characters of both directions at 10 bits each (start bit,
// eight data bits, stop bit). Fed by the master's raw-frame trace.
#pragma once

#include "link/trace_entry.h"

#include <QString>

#include <chrono>
#include <cstdint>

class CTransferTiming
{
public:
    void Add(const TraceEntry& entry);
    // "transfer 7.712 s, 84113 request and 4930 reply characters, wire time 7.730 s at 115200
    // bit/s, ratio 0.998"; empty before any reply.
    QString Report(int nBaudRate) const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_firstSent;
    Clock::time_point m_lastReceived;
    bool m_bStarted = false;
    bool m_bReplied = false;
    std::int64_t m_nSentChars = 0;
    std::int64_t m_nReceivedChars = 0;
};
