// Time for in-process runs of the link: it moves only when the test moves it, so time-outs and
// retries take microseconds of real time.
#pragma once

#include <cstdint>

class CVirtualClock
{
public:
    std::uint64_t NowUs() const { return m_nNowUs; }
    // The master's tick counter: milliseconds, wrapping at 32 bits like the system's.
    std::uint32_t NowMs() const { return static_cast<std::uint32_t>(m_nNowUs / 1000); }
    void AdvanceUs(std::uint64_t nUs) { m_nNowUs += nUs; }
    void AdvanceMs(std::uint64_t nMs) { m_nNowUs += 1000 * nMs; }

private:
    std::uint64_t m_nNowUs = 0;
};
