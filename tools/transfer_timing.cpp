#include "tools/transfer_timing.h"

#include "files/number_text.h"

namespace {

QString ThreeDecimals(double fValue)
{
    return QString::fromStdString(FormatFixed(fValue, 3));
}

} // namespace

void CTransferTiming::Add(const TraceEntry& entry)
{
    const Clock::time_point now = Clock::now();
    if (entry.m_kind == TraceEntry::kSent) {
        if (!m_bStarted)
            m_firstSent = now;
        m_bStarted = true;
        m_nSentChars += static_cast<std::int64_t>(entry.m_strText.size());
    } else if (entry.m_kind == TraceEntry::kReceived && m_bStarted) {
        m_lastReceived = now;
        m_bReplied = true;
        m_nReceivedChars += static_cast<std::int64_t>(entry.m_strText.size());
    }
}

QString CTransferTiming::Report(int nBaudRate) const
{
    if (!m_bReplied || nBaudRate <= 0)
        return {};
    const double fSeconds = std::chrono::duration<double>(m_lastReceived - m_firstSent).count();
    const double fWireSeconds =
        static_cast<double>(m_nSentChars + m_nReceivedChars) * 10.0 / nBaudRate;
    return QString("transfer %1 s, %2 request and %3 reply characters, wire time %4 s at %5 "
                   "bit/s, ratio %6")
        .arg(ThreeDecimals(fSeconds))
        .arg(m_nSentChars)
        .arg(m_nReceivedChars)
        .arg(ThreeDecimals(fWireSeconds))
        .arg(nBaudRate)
        .arg(ThreeDecimals(fSeconds / fWireSeconds));
}
