// The transport over a real serial port (QSerialPort): an FT232 adapter, any other serial port,
// or a pseudo-terminal. Works with or without a running event loop: Pending() takes what the
// system holds without waiting, so a tick-driven caller needs nothing else.
#pragma once

#include "link/comm_transport.h"

#include <QSerialPort>

#include <functional>

class CSerialTransport : public CCommTransport
{
public:
    CSerialTransport();
    ~CSerialTransport() override;

    bool Open(const PortId& port, int nBaudRate) override;
    bool SetLine(int nBaudRate, bool bRts, bool bDtr) override;
    void Close() override;
    bool IsOpen() const override { return m_port.isOpen(); }
    std::int64_t Write(const std::uint8_t* pData, std::size_t nCount) override;
    std::int64_t Pending() override;
    std::int64_t Read(std::uint8_t* pData, std::size_t nCount) override;
    std::string ErrorText() const override { return m_strError; }

    // Blocks up to nMs for bytes to arrive (tests and the command-line tool; the dialog never
    // calls it). True when bytes are waiting.
    bool WaitForBytes(int nMs);

    // Called from the event loop whenever bytes have arrived, so that a program with an event
    // loop can take a reply at once instead of at its next tick. Empty: nobody is told.
    void SetBytesArrivedHandler(std::function<void()> fnHandler);

private:
    // True when the port has failed for good; the error text is kept.
    bool CheckVanished();
    void KeepError();
    void AddAccessHint(const std::string& strDevicePath);

    QSerialPort m_port;
    std::string m_strError;
    std::function<void()> m_fnBytesArrived;
};
