// A reply frame as the master parsed it (its LRC matched), and what takes one: the master knows
// replies only through this interface, so the transactions that wait for them depend on the
// master and never the other way round.
#pragma once

#include <cstdint>
#include <span>

struct ModbusReply
{
    std::uint8_t m_byAddress = 0;
    std::uint8_t m_byFunction = 0;
    std::span<const std::uint8_t> m_data; // without the LRC; valid only during the call
};

class CReplyTaker
{
public:
    // True when the reply answers this taker, which keeps what it needs of it; the master then
    // stops offering it replies.
    virtual bool TakeReply(const ModbusReply& reply) = 0;

protected:
    virtual ~CReplyTaker() = default;
};
