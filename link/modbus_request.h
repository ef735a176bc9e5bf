// One Modbus transaction: a request, the attempts it may take and how long each waits. The
// master offers each reply it parses to the requests waiting for one; a request takes only the
// answer to itself and keeps a copy, so its owner can look at the reply whenever it likes:
// later polls do not overwrite it. Check() resends the request once an attempt has waited
// longer than the time-out and gives up after the last attempt. An exception reply answers the
// request too: "acknowledge" and "busy" let the attempt wait out its time-out and be resent,
// any other code ends the transaction as refused.
#pragma once

#include "link/modbus_master.h"
#include "link/modbus_reply.h"

#include <cstdint>
#include <span>
#include <vector>

enum class RequestState
{
    idle,     // nothing sent yet
    waiting,  // sent, no reply yet
    answered, // the reply is in
    failed,   // the last attempt timed out
    refused   // an exception reply other than acknowledge or busy (ExceptionCode())
};

class CModbusRequest : private CReplyTaker
{
public:
    static constexpr int kDefaultAttempts = 5;             // the first send and four resends
    static constexpr std::uint32_t kReplyTimeoutMs = 1000; // per attempt
    static constexpr int kNoAttemptLimit = 0;

    // The master must outlive the request. nAttemptLimit kNoAttemptLimit: resent without end.
    explicit CModbusRequest(CModBusMaster& master, int nAttemptLimit = kDefaultAttempts,
                            std::uint32_t dwTimeoutMs = kReplyTimeoutMs);
    ~CModbusRequest() override;
    CModbusRequest(const CModbusRequest&) = delete;
    CModbusRequest& operator=(const CModbusRequest&) = delete;

    // Each starts a new transaction (a reply still awaited for the previous one is no longer
    // taken) and sends its first attempt. False when the frame could not be written whole.
    bool Read(std::uint8_t byAddress, std::uint16_t wStart, std::uint16_t wCount);
    bool Write(std::uint8_t byAddress, std::uint16_t wStart, std::span<const std::uint16_t> values);

    // Once per tick after the master's poll: answered, still waiting (resent when the attempt
    // has waited longer than the time-out), or failed after the last attempt. A 0 ms wait is a
    // wait, not a reply.
    RequestState Check();
    RequestState State() const { return m_state; }
    // The transaction ends unanswered (its owner went on); a late reply is not taken.
    void Abandon();

    int Attempts() const { return m_nAttempts; }
    // Milliseconds the current attempt has waited, as of the last Check().
    std::uint32_t Waited() const { return m_dwElapsed; }

    // The reply, kept until the next Read or Write.
    std::uint8_t ReplyAddress() const { return m_byReplyAddress; }
    std::uint8_t ReplyFunction() const { return m_byFunction; }
    std::span<const std::uint8_t> ReplyData() const { return m_arReplyData; }
    // Register i of a read reply (after its byte count), 0xFFFF beyond the reply's data.
    std::uint16_t Register(int nIndex) const;
    // The exception code of a refused request.
    std::uint8_t ExceptionCode() const { return m_byExceptionCode; }

private:
    bool TakeReply(const ModbusReply& reply) override;
    bool IsFromItsAddress(const ModbusReply& reply) const;
    bool Answers(const ModbusReply& reply) const;
    bool IsExceptionTo(const ModbusReply& reply) const;
    bool Send();

    CModBusMaster& m_master;
    int m_nAttemptLimit;
    std::uint32_t m_dwTimeoutMs;
    RequestState m_state = RequestState::idle;
    std::uint8_t m_byAddress = 0;
    std::uint8_t m_byFunction = 0;
    std::uint16_t m_wStart = 0;
    std::uint16_t m_wCount = 0;
    std::vector<std::uint16_t> m_arValues; // of a write, kept for its resends
    int m_nAttempts = 0;
    std::uint32_t m_dwSentTick = 0;
    std::uint32_t m_dwElapsed = 0;
    std::uint8_t m_byReplyAddress = 0;
    std::uint8_t m_byExceptionCode = 0;
    std::vector<std::uint8_t> m_arReplyData;
};
