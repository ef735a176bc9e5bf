// Carries bytes between the program and a serial port: opens and configures the port through a
// transport, writes request frames, and moves what has been received into a receive ring from
// which the Modbus master parses replies. No framing here, no thread, no blocking beyond the
// bounded write.
#pragma once

#include "link/comm_transport.h"
#include "link/port_id.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CCommPort
{
public:
    static constexpr std::size_t kDefaultRingSize = 1048576; // bytes
    static constexpr int kInitialBaudRate = 9600;            // bit/s
    static constexpr int kLinkBaudRate = 115200;             // bit/s, the generator's rate

    // nRingSize is for tests of the ring arithmetic; the program uses the default.
    explicit CCommPort(std::unique_ptr<CCommTransport> pTransport,
                       std::size_t nRingSize = kDefaultRingSize);
    virtual ~CCommPort();
    CCommPort(const CCommPort&) = delete;
    CCommPort& operator=(const CCommPort&) = delete;

    static bool IsSupportedRate(int nRate);

    // Opens the port at the current rate (closing any open one first).
    bool Open(const PortId& port);
    // An unsupported rate reports "Invalid communications rate" through the message handler
    // and changes nothing; the rate of a closed port is kept for the next open.
    bool SetBaudRate(int nRate);
    // Closes the open port if any, opens the given one and switches it to nRate.
    bool OpenAt(const PortId& port, int nRate);
    bool Close();

    // Moves received bytes into the ring; returns how many, or -1 when the port has gone (it is
    // then closed and the port-lost handler told).
    int ReadAvailable();
    // Returns the bytes written; a vanished port is closed and reported as by ReadAvailable.
    std::int64_t WriteBytes(const std::uint8_t* pData, std::size_t nCount);
    // Zeroes the ring; with a first byte, the ring then holds just that byte.
    void ClearRing(std::optional<std::uint8_t> byFirst = std::nullopt);

    bool IsOpen() const { return m_bOpen; }
    const PortId& OpenPort() const { return m_openPort; }
    int PortIndex() const { return m_nPort; }
    int BaudRate() const { return m_nBaudRate; }
    const std::string& LastError() const { return m_strLastError; }
    CCommTransport& Transport() { return *m_pTransport; }

    // Texts for the operator ("Invalid communications rate"): a message box in the dialog, a
    // line on stderr in the command-line tool.
    void SetMessageHandler(std::function<void(const std::string&)> fnHandler);
    // Told when an open port fails for good (USB adapter unplugged); the port is closed by then.
    void SetPortLostHandler(std::function<void(const std::string&)> fnHandler);

    // Ring queries for the parser.
    bool RingEmpty() const { return m_nRingWrite == m_nRingRead; }
    std::size_t RingWaiting() const;
    std::size_t RingFree() const;
    std::size_t RingSize() const { return m_nRingSize; }
    std::uint8_t RingTake();
    std::uint8_t RingPeek(std::size_t nOffset) const; // nOffset < RingWaiting()
    void RingSkip(std::size_t nCount);

protected:
    int m_nPort = -1; // zero-based COM index of the open port; -1 when closed or named by path
    int m_nBaudRate = kInitialBaudRate;
    bool m_bRts = true; // both lines raised after every rate change
    bool m_bDtr = true;
    std::unique_ptr<std::uint8_t[]> m_pRing;
    std::size_t m_nRingSize = 0; // 0 when the ring could not be allocated: nothing is received
    std::size_t m_nRingWrite = 0;
    std::size_t m_nRingRead = 0;

private:
    void PortFailed();
    std::size_t ReadPiece(std::size_t nCount, bool& bFailed);

    std::unique_ptr<CCommTransport> m_pTransport;
    bool m_bOpen = false;
    PortId m_openPort;
    std::string m_strLastError;
    std::function<void(const std::string&)> m_fnMessage;
    std::function<void(const std::string&)> m_fnPortLost;
};
