// Connects a master straight to a virtual generator in the same process, on a virtual clock:
// what the master writes reaches the generator at the clock's time, and the reply bytes are
// waiting once the clock has passed their due time.
#pragma once

#include "link/comm_transport.h"
#include "sim/virtual_clock.h"
#include "sim/virtual_generator.h"

#include <vector>

class CSimTransport : public CCommTransport
{
public:
    // Both must outlive the transport.
    CSimTransport(CVirtualGenerator& generator, const CVirtualClock& clock);

    bool Open(const PortId& port, int nBaudRate) override;
    bool SetLine(int nBaudRate, bool bRts, bool bDtr) override;
    void Close() override;
    bool IsOpen() const override { return m_bOpen; }
    std::int64_t Write(const std::uint8_t* pData, std::size_t nCount) override;
    std::int64_t Pending() override;
    std::int64_t Read(std::uint8_t* pData, std::size_t nCount) override;
    std::string ErrorText() const override;

    // From now on the port behaves as an unplugged adapter.
    void Vanish() { m_bVanished = true; }
    int BaudRate() const { return m_nBaudRate; }

private:
    CVirtualGenerator& m_generator;
    const CVirtualClock& m_clock;
    std::vector<std::uint8_t> m_arReceived;
    bool m_bOpen = false;
    bool m_bVanished = false;
    int m_nBaudRate = 0;
};
