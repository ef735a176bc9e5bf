// The status of one connection (IEEE 488.2 and SCPI): its error queue, the standard event
// status register and its enable register, the service request enable register, and the
// SCPI OPERation and QUEStionable registers (condition, event, enable; an event bit is set by
// a condition bit that goes from 0 to 1, as the default positive transition filter has it).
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
    // *STB?: bit 2 an error is queued, bit 3 an enabled QUEStionable event is set, bit 5 an
    // enabled standard event is set, bit 6 a request for service (an enabled bit of the
    // others), bit 7 an enabled OPERation event is set.
    unsigned StatusByte() const;
    // *CLS: the queue and the event registers emptied; the enable registers kept.
    void Clear();

    // One of the two SCPI registers.
    struct Register
    {
        unsigned m_nCondition = 0;
        unsigned m_nEvents = 0;
        unsigned m_nEnable = 0;

        // The condition now; the bits that came on are latched as events.
        void SetCondition(unsigned nCondition);
        // [:EVENt]?: the events, cleared by the reading.
        unsigned TakeEvents();
        bool Summary() const { return (m_nEvents & m_nEnable) != 0; }
    };
    Register& Operation() { return m_operation; }
    Register& Questionable() { return m_questionable; }
    void SetConditions(unsigned nOperation, unsigned nQuestionable)
    {
        m_operation.SetCondition(nOperation);
        m_questionable.SetCondition(nQuestionable);
    }
    // STATus:PRESet: both enable registers 0 (the events and conditions are kept).
    void Preset();

private:
    std::deque<std::string> m_arErrors;
    unsigned m_nEvents = 0;
    unsigned m_nEventEnable = 0;
    unsigned m_nServiceEnable = 0;
    Register m_operation;
    Register m_questionable;
};

} // namespace scpi
