// The narrow interface through which the link reaches a port: a serial port, the virtual
// generator in the same process, or whatever a test connects. No framing happens here.
#pragma once

#include "link/port_id.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CCommTransport
{
public:
    virtual ~CCommTransport() = default;

    // Opens the port at the given rate, 8 data bits, no parity, one stop bit, no flow control,
    // with both receive and transmit buffers purged.
    virtual bool Open(const PortId& port, int nBaudRate) = 0;
    // Changes the rate of the open port, then sets the RTS and DTR lines.
    virtual bool SetLine(int nBaudRate, bool bRts, bool bDtr) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Writes the bytes, waiting at most 100 ms plus 1 ms per byte. Returns the bytes written,
    // or -1 when the port has failed for good (an unplugged adapter).
    virtual std::int64_t Write(const std::uint8_t* pData, std::size_t nCount) = 0;
    // Bytes received and waiting to be read, without waiting for more; -1 when the port has
    // failed for good.
    virtual std::int64_t Pending() = 0;
    // Reads at most nCount of the waiting bytes; -1 when the port has failed for good.
    virtual std::int64_t Read(std::uint8_t* pData, std::size_t nCount) = 0;

    // The system's text for the last failure.
    virtual std::string ErrorText() const = 0;
    // True when the last Open failed because another program holds the port.
    virtual bool PortInUse() const { return false; }

    // Blocks up to nMs for bytes to arrive; true when bytes are waiting. A transport that
    // cannot block (the virtual generator answers within Write) only says whether any are.
    virtual bool WaitForBytes(int /*nMs*/) { return Pending() > 0; }
    // Called whenever bytes have arrived, so that a program with an event loop can take a reply
    // at once instead of at its next tick. Empty: nobody is told. A transport without such
    // notification ignores it; its host then polls after every tick.
    virtual void SetBytesArrivedHandler(std::function<void()> /*fnHandler*/) {}
};
