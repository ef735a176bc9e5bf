#include "link/modbus_request.h"

#include "link/modbus_codec.h"

CModbusRequest::CModbusRequest(CModBusMaster& master, int nAttemptLimit, std::uint32_t dwTimeoutMs)
    : m_master(master), m_nAttemptLimit(nAttemptLimit), m_dwTimeoutMs(dwTimeoutMs)
{
}

CModbusRequest::~CModbusRequest()
{
    m_master.StopWaiting(*this);
}

bool CModbusRequest::Read(std::uint8_t byAddress, std::uint16_t wStart, std::uint16_t wCount)
{
    m_byAddress = byAddress;
    m_byFunction = modbus::kReadHoldingRegisters;
    m_wStart = wStart;
    m_wCount = wCount;
    m_arValues.clear();
    m_nAttempts = 0;
    return Send();
}

bool CModbusRequest::Write(std::uint8_t byAddress, std::uint16_t wStart,
                           std::span<const std::uint16_t> values)
{
    m_byAddress = byAddress;
    m_byFunction = modbus::kWriteMultipleRegisters;
    m_wStart = wStart;
    m_wCount = static_cast<std::uint16_t>(values.size());
    m_arValues.assign(values.begin(), values.end());
    m_nAttempts = 0;
    return Send();
}

bool CModbusRequest::Send()
{
    m_arReplyData.clear();
    m_byExceptionCode = 0;
    m_state = RequestState::waiting;
    ++m_nAttempts;
    m_dwElapsed = 0;
    m_dwSentTick = m_master.Now();
    m_master.AwaitReply(*this);
    if (m_byFunction == modbus::kReadHoldingRegisters)
        return m_master.ReadRegisters(m_byAddress, m_wStart, m_wCount);
    return m_master.WriteRegisters(m_byAddress, m_wStart, m_arValues);
}

RequestState CModbusRequest::Check()
{
    if (m_state != RequestState::waiting)
        return m_state;
    const std::uint32_t dwNow = m_master.Now();
    // A counter that has wrapped adds nothing for this call.
    if (dwNow > m_dwSentTick)
        m_dwElapsed += dwNow - m_dwSentTick;
    m_dwSentTick = dwNow;
    if (m_dwElapsed <= m_dwTimeoutMs)
        return m_state;
    if (m_nAttemptLimit != kNoAttemptLimit && m_nAttempts >= m_nAttemptLimit) {
        Abandon();
        m_state = RequestState::failed;
        return m_state;
    }
    Send();
    return m_state;
}

void CModbusRequest::Abandon()
{
    m_master.StopWaiting(*this);
    m_state = RequestState::idle;
}

// Address 0 (broadcast) takes a reply from any address.
bool CModbusRequest::IsFromItsAddress(const ModbusReply& reply) const
{
    return m_byAddress == 0 || reply.m_byAddress == m_byAddress;
}

// A reply answers the request when it repeats its function and what it asked for: a read reply
// carries exactly the registers of the count (its byte count saying so), a write reply the
// start and the count. Anything else answers some other request, and is not taken.
bool CModbusRequest::Answers(const ModbusReply& reply) const
{
    if (reply.m_byFunction != m_byFunction)
        return false;
    const std::span<const std::uint8_t> data = reply.m_data;
    if (m_byFunction == modbus::kReadHoldingRegisters) {
        // The byte count is 8 bits wide: 128 registers answer with 0. The data must also hold
        // every register the count promises, or the owner would read registers never sent.
        if (m_wCount > 128 || data.size() != 1 + 2u * m_wCount)
            return false;
        return data[0] == 2 * m_wCount || (data[0] == 0 && m_wCount == 128);
    }
    if (data.size() != 4)
        return false;
    const auto wReplyStart = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    const auto wReplyCount = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    return wReplyStart == m_wStart && wReplyCount == m_wCount;
}

bool CModbusRequest::IsExceptionTo(const ModbusReply& reply) const
{
    return reply.m_byFunction == (m_byFunction | modbus::kExceptionFlag) &&
           reply.m_data.size() == 1;
}

bool CModbusRequest::TakeReply(const ModbusReply& reply)
{
    if (m_state != RequestState::waiting || !IsFromItsAddress(reply))
        return false;
    if (IsExceptionTo(reply)) {
        const std::uint8_t byCode = reply.m_data[0];
        // Acknowledge and busy: the generator will take the request later, so this attempt
        // waits out its time-out and the request is sent again.
        if (byCode == modbus::kExceptionAcknowledge || byCode == modbus::kExceptionBusy)
            return true;
        m_byExceptionCode = byCode;
        m_state = RequestState::refused;
        return true;
    }
    if (!Answers(reply))
        return false;
    m_byReplyAddress = reply.m_byAddress;
    m_arReplyData.assign(reply.m_data.begin(), reply.m_data.end());
    m_state = RequestState::answered;
    return true;
}

std::uint16_t CModbusRequest::Register(int nIndex) const
{
    const auto nOffset = 1 + 2 * static_cast<std::size_t>(nIndex);
    if (nIndex < 0 || nOffset + 1 >= m_arReplyData.size())
        return 0xFFFF;
    return static_cast<std::uint16_t>(m_arReplyData[nOffset] << 8 | m_arReplyData[nOffset + 1]);
}
