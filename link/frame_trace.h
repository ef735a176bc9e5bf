// Collects the raw-frame trace of a master: the last frames sent and received, with direction
// and time, for a test to print when it fails or the command-line tool's --trace.
#pragma once

#include "link/trace_entry.h"

#include <cstddef>
#include <deque>
#include <string>

class CModBusMaster;

class CFrameTrace
{
public:
    explicit CFrameTrace(std::size_t nCapacity = 100000);

    // Starts recording the master's frames; the trace must outlive the attachment.
    void Attach(CModBusMaster& master);
    void Add(const TraceEntry& entry);
    void Clear() { m_arEntries.clear(); }

    const std::deque<TraceEntry>& Entries() const { return m_arEntries; }
    // One line per entry: "<tick ms> <direction> <characters, CR and LF shown as \r \n>".
    std::string Format() const;

private:
    std::size_t m_nCapacity; // oldest entries go first once this many are held
    std::deque<TraceEntry> m_arEntries;
};
