// A transport over two byte strings, for tests of the ring, the parser and the reply check that
// need exact control of what arrives and when. Device tests use the simulator instead.
#pragma once

#include "link/comm_transport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

struct MemoryLine
{
    std::string m_strWritten;           // everything the port wrote
    std::string m_strIncoming;          // bytes waiting to be read
    std::vector<std::string> m_arCalls; // "open NAME RATE", "line RATE RTS DTR", "close"
    bool m_bVanished = false;
    bool m_bRefuseOpen = false;

    void Arrive(const std::string& strBytes) { m_strIncoming += strBytes; }
};

class CMemoryTransport : public CCommTransport
{
public:
    explicit CMemoryTransport(std::shared_ptr<MemoryLine> pLine) : m_pLine(std::move(pLine)) {}

    bool Open(const PortId& port, int nBaudRate) override
    {
        m_pLine->m_arCalls.push_back("open " + port.DisplayName() + " " +
                                     std::to_string(nBaudRate));
        m_bOpen = !m_pLine->m_bRefuseOpen;
        return m_bOpen;
    }
    bool SetLine(int nBaudRate, bool bRts, bool bDtr) override
    {
        m_pLine->m_arCalls.push_back("line " + std::to_string(nBaudRate) + (bRts ? " rts" : "") +
                                     (bDtr ? " dtr" : ""));
        return true;
    }
    void Close() override
    {
        m_pLine->m_arCalls.push_back("close");
        m_bOpen = false;
    }
    bool IsOpen() const override { return m_bOpen; }
    std::int64_t Write(const std::uint8_t* pData, std::size_t nCount) override
    {
        if (m_pLine->m_bVanished)
            return -1;
        m_pLine->m_strWritten.append(reinterpret_cast<const char*>(pData), nCount);
        return static_cast<std::int64_t>(nCount);
    }
    std::int64_t Pending() override
    {
        if (m_pLine->m_bVanished)
            return -1;
        return static_cast<std::int64_t>(m_pLine->m_strIncoming.size());
    }
    std::int64_t Read(std::uint8_t* pData, std::size_t nCount) override
    {
        std::size_t n = std::min(nCount, m_pLine->m_strIncoming.size());
        std::copy_n(m_pLine->m_strIncoming.begin(), n, pData);
        m_pLine->m_strIncoming.erase(0, n);
        return static_cast<std::int64_t>(n);
    }
    std::string ErrorText() const override
    {
        return m_pLine->m_bVanished ? "No such device" : "Refused";
    }

private:
    std::shared_ptr<MemoryLine> m_pLine;
    bool m_bOpen = false;
};
