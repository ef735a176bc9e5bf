// One line of the raw-frame trace: a frame sent or received, or bytes thrown away.
#pragma once

#include <cstdint>
#include <string>

struct TraceEntry
{
    enum Kind : char
    {
        kSent = '>',      // a request as written to the port
        kReceived = '<',  // a frame whose LRC matched
        kBad = '!',       // a frame cut short, without its line feed, or with a wrong LRC
        kDiscarded = '~', // bytes dropped to make room in a full ring
    };

    Kind m_kind = kSent;
    std::uint32_t m_dwTick = 0; // milliseconds, from the master's clock
    std::string m_strText;      // the characters as they crossed the link
};
