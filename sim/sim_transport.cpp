/*
 * Stands in for a serial port in tests. Writes go straight to the generator, stamped with the
 * virtual clock's time, and reads return the bytes the generator has made due by then. Pending
 * must come before Read, because only Pending moves due bytes into m_arReceived. Once m_bVanished
 * is set, Open, Write, Pending and Read all fail.
 */
#include "sim/sim_transport.h"

#include <algorithm>

CSimTransport::CSimTransport(CVirtualGenerator& generator, const CVirtualClock& clock)
    : m_generator(generator), m_clock(clock)
{
}

bool CSimTransport::Open(const PortId&, int nBaudRate)
{
    if (m_bVanished)
        return false;
    m_generator.ResetLine();
    m_arReceived.clear();
    m_nBaudRate = nBaudRate;
    m_bOpen = true;
    return true;
}

// Only stores the rate; the two flags are ignored, and the result reports whether the port is
// open.
bool CSimTransport::SetLine(int nBaudRate, bool, bool)
{
    m_nBaudRate = nBaudRate;
    return m_bOpen;
}

void CSimTransport::Close()
{
    m_bOpen = false;
}

std::int64_t CSimTransport::Write(const std::uint8_t* pData, std::size_t nCount)
{
    if (m_bVanished)
        return -1;
    m_generator.Receive(pData, nCount, m_clock.NowUs());
    return static_cast<std::int64_t>(nCount);
}

std::int64_t CSimTransport::Pending()
{
    if (m_bVanished)
        return -1;
    m_generator.TakeDue(m_clock.NowUs(), m_arReceived);
    return static_cast<std::int64_t>(m_arReceived.size());
}

std::int64_t CSimTransport::Read(std::uint8_t* pData, std::size_t nCount)
{
    if (m_bVanished)
        return -1;
    // Hands out at most nCount bytes and keeps the rest for the next Read.
    std::size_t n = std::min(nCount, m_arReceived.size());
    std::copy_n(m_arReceived.begin(), n, pData);
    m_arReceived.erase(m_arReceived.begin(), m_arReceived.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<std::int64_t>(n);
}

std::string CSimTransport::ErrorText() const
{
    return m_bVanished ? "The virtual generator has gone" : std::string();
}
