#include "link/frame_trace.h"

#include "link/modbus_codec.h"
#include "link/modbus_master.h"

CFrameTrace::CFrameTrace(std::size_t nCapacity) : m_nCapacity(nCapacity == 0 ? 1 : nCapacity) {}

void CFrameTrace::Attach(CModBusMaster& master)
{
    master.SetTraceSink([this](const TraceEntry& entry) { Add(entry); });
}

void CFrameTrace::Add(const TraceEntry& entry)
{
    if (m_arEntries.size() >= m_nCapacity)
        m_arEntries.pop_front();
    m_arEntries.push_back(entry);
}

std::string CFrameTrace::Format() const
{
    std::string strOut;
    for (const TraceEntry& entry : m_arEntries) {
        strOut += std::to_string(entry.m_dwTick);
        strOut += ' ';
        strOut += static_cast<char>(entry.m_kind);
        strOut += ' ';
        strOut += modbus::Printable(entry.m_strText);
        strOut += '\n';
    }
    return strOut;
}
