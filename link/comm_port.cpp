#include "link/comm_port.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

// 4800 is deliberately absent: the rate table of the original link never offered it.
constexpr std::array<int, 14> kSupportedRates = {
    300, 600, 1200, 2400, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 230400, 256000};

} // namespace

CCommPort::CCommPort(std::unique_ptr<CCommTransport> pTransport, std::size_t nRingSize)
    : m_pTransport(std::move(pTransport))
{
    m_pRing.reset(new (std::nothrow) std::uint8_t[nRingSize]);
    m_nRingSize = m_pRing ? nRingSize : 0;
    if (m_pRing)
        std::memset(m_pRing.get(), 0, m_nRingSize);
}

CCommPort::~CCommPort()
{
    Close();
}

bool CCommPort::IsSupportedRate(int nRate)
{
    return std::find(kSupportedRates.begin(), kSupportedRates.end(), nRate) !=
           kSupportedRates.end();
}

bool CCommPort::Open(const PortId& port)
{
    Close();
    if (!m_pTransport->Open(port, m_nBaudRate)) {
        m_strLastError = m_pTransport->ErrorText();
        return false;
    }
    m_bOpen = true;
    m_openPort = port;
    m_nPort = port.m_nIndex;
    // Bytes of a previous port must not be parsed as replies of this one.
    m_nRingRead = m_nRingWrite = 0;
    m_strLastError.clear();
    return true;
}

bool CCommPort::SetBaudRate(int nRate)
{
    if (!IsSupportedRate(nRate)) {
        m_strLastError = "Invalid communications rate";
        if (m_fnMessage)
            m_fnMessage(m_strLastError);
        return false;
    }
    if (nRate == m_nBaudRate)
        return true;
    if (m_bOpen && !m_pTransport->SetLine(nRate, m_bRts, m_bDtr)) {
        // Keep the rate the port still runs at, so that asking again retries the change.
        m_strLastError = m_pTransport->ErrorText();
        return false;
    }
    m_nBaudRate = nRate;
    return true;
}

bool CCommPort::OpenAt(const PortId& port, int nRate)
{
    return Open(port) && SetBaudRate(nRate);
}

bool CCommPort::Close()
{
    if (!m_bOpen)
        return false;
    m_pTransport->Close();
    m_bOpen = false;
    m_nPort = -1;
    m_openPort = PortId();
    return true;
}

void CCommPort::PortFailed()
{
    m_strLastError = m_pTransport->ErrorText();
    Close();
    if (m_fnPortLost)
        m_fnPortLost(m_strLastError);
}

std::size_t CCommPort::RingWaiting() const
{
    return m_nRingWrite >= m_nRingRead ? m_nRingWrite - m_nRingRead
                                       : m_nRingWrite + m_nRingSize - m_nRingRead;
}

std::size_t CCommPort::RingFree() const
{
    // One slot always stays unused so that a full ring never looks empty.
    return m_nRingSize == 0 ? 0 : m_nRingSize - 1 - RingWaiting();
}

std::size_t CCommPort::ReadPiece(std::size_t nCount, bool& bFailed)
{
    std::int64_t nRead = m_pTransport->Read(m_pRing.get() + m_nRingWrite, nCount);
    if (nRead < 0) {
        bFailed = true;
        return 0;
    }
    std::size_t nGot = std::min<std::size_t>(static_cast<std::size_t>(nRead), nCount);
    m_nRingWrite = (m_nRingWrite + nGot) % m_nRingSize;
    return nGot;
}

int CCommPort::ReadAvailable()
{
    if (!m_bOpen)
        return 0;
    std::int64_t nPending = m_pTransport->Pending();
    if (nPending < 0) {
        PortFailed();
        return -1;
    }
    // What does not fit stays with the transport until the parser has made room.
    std::size_t nWant = std::min<std::size_t>(static_cast<std::size_t>(nPending), RingFree());
    bool bFailed = false;
    std::size_t nMoved = 0;
    while (nMoved < nWant && !bFailed) {
        std::size_t nToEnd = m_nRingSize - m_nRingWrite;
        std::size_t nGot = ReadPiece(std::min(nWant - nMoved, nToEnd), bFailed);
        if (nGot == 0)
            break;
        nMoved += nGot;
    }
    if (bFailed) {
        PortFailed();
        return -1;
    }
    return static_cast<int>(nMoved);
}

std::int64_t CCommPort::WriteBytes(const std::uint8_t* pData, std::size_t nCount)
{
    if (!m_bOpen)
        return 0;
    std::int64_t nWritten = m_pTransport->Write(pData, nCount);
    if (nWritten < 0) {
        PortFailed();
        return 0;
    }
    return nWritten;
}

void CCommPort::ClearRing(std::optional<std::uint8_t> byFirst)
{
    if (m_nRingSize == 0)
        return;
    std::memset(m_pRing.get(), 0, m_nRingSize);
    m_nRingRead = m_nRingWrite = 0;
    if (byFirst) {
        m_pRing[0] = *byFirst;
        m_nRingWrite = 1;
    }
}

void CCommPort::SetMessageHandler(std::function<void(const std::string&)> fnHandler)
{
    m_fnMessage = std::move(fnHandler);
}

void CCommPort::SetPortLostHandler(std::function<void(const std::string&)> fnHandler)
{
    m_fnPortLost = std::move(fnHandler);
}

std::uint8_t CCommPort::RingTake()
{
    if (RingEmpty())
        return 0;
    std::uint8_t by = m_pRing[m_nRingRead];
    m_nRingRead = (m_nRingRead + 1) % m_nRingSize;
    return by;
}

std::uint8_t CCommPort::RingPeek(std::size_t nOffset) const
{
    if (nOffset >= RingWaiting())
        return 0;
    return m_pRing[(m_nRingRead + nOffset) % m_nRingSize];
}

void CCommPort::RingSkip(std::size_t nCount)
{
    if (m_nRingSize == 0)
        return;
    m_nRingRead = (m_nRingRead + std::min(nCount, RingWaiting())) % m_nRingSize;
}
