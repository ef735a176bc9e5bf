// The status of one connection (IEEE 488.2 and SCPI): its error queue, the standard event
// status register and its enable register, the service request enable register.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace scpi {

class CScpiStatus
{
public:
    static constexpr std::size_t kQueueDepth = 16;

    // Queues the error and sets its class's event bit. A full queue keeps -350 "Queue
    // overflow" as its last entry in place of the newest errors.
    void AddError(int nCode, const std::string& strDetail = {});
    // The oldest entry, removed: "0,\"No error\"" when there is none.
    std::string NextError();
    std::size_t ErrorCount() const { return m_arErrors.size(); }

    void SetEvent(unsigned nBits) { m_nEvents |= nBits; }
    // *ESR?: the register, cleared by the reading.
    unsigned TakeEvents();
    unsigned EventEnable() const { return m_nEventEnable; }
    void SetEventEnable(unsigned nMask) { m_nEventEnable = nMask & 0xFF; }
    unsigned ServiceEnable() const { return m_nServiceEnable; }
    void SetServiceEnable(unsigned nMask) { m_nServiceEnable = nMask & 0xBF; }
    // *STB?: bit 2 an error is queued, bit 5 an enabled event is set, bit 6 a request for
    // service (an enabled bit of the others).
    unsigned StatusByte() const;
    // *CLS: the queue and the event register emptied; the enable registers kept.
    void Clear();

private:
    std::deque<std::string> m_arErrors;
    unsigned m_nEvents = 0;
    unsigned m_nEventEnable = 0;
    unsigned m_nServiceEnable = 0;
};

} // namespace scpi
