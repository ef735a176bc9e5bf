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
    bool PortInUse() const override { return m_bInUse; }

    // Tests and the command-line tool wait; the dialog never does.
    bool WaitForBytes(int nMs) override;
    // Called from the event loop.
    void SetBytesArrivedHandler(std::function<void()> fnHandler) override;

private:
    // True when the port has failed for good; the error text is kept.
    bool CheckVanished();
    void KeepError();
    void AddAccessHint(const std::string& strDevicePath);
    // Takes the device's own lock; false, with the holder named, when another program has it.
    bool LockDevice(const std::string& strDevicePath);

    QSerialPort m_port;
    std::string m_strError;
    bool m_bInUse = false;
    std::function<void()> m_fnBytesArrived;
};
