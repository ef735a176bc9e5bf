// Modbus ASCII master: owns the port it talks through, sends function 3 and function 16
// requests framed by the codec, parses reply frames out of the port's receive ring (one frame
// per poll, only whole frames) and offers each reply to the takers waiting for one (the
// transactions, CModbusRequest), oldest first.
#pragma once

#include "link/comm_port.h"
#include "link/modbus_reply.h"
#include "link/trace_entry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CModBusMaster
{
public:
    static constexpr std::size_t kMaxRequestBytes = 1034;
    static constexpr std::size_t kMaxDataBytes = 1025; // data bytes of a reply, LRC included
    static constexpr int kMaxWriteRegisters = 513;     // what fits in kMaxRequestBytes
    static constexpr std::size_t kDefaultRingSize = CCommPort::kDefaultRingSize;
    static constexpr int kLinkBaudRate = CCommPort::kLinkBaudRate;

    explicit CModBusMaster(std::unique_ptr<CCommTransport> pTransport,
                           std::size_t nRingSize = kDefaultRingSize);
    ~CModBusMaster();
    CModBusMaster(const CModBusMaster&) = delete;
    CModBusMaster& operator=(const CModBusMaster&) = delete;

    // The port (see CCommPort).
    bool Open(const PortId& port) { return m_port.Open(port); }
    bool OpenAt(const PortId& port, int nRate) { return m_port.OpenAt(port, nRate); }
    bool SetBaudRate(int nRate) { return m_port.SetBaudRate(nRate); }
    bool Close() { return m_port.Close(); }
    bool IsOpen() const { return m_port.IsOpen(); }
    const PortId& OpenPort() const { return m_port.OpenPort(); }
    int PortIndex() const { return m_port.PortIndex(); }
    int BaudRate() const { return m_port.BaudRate(); }
    const std::string& LastError() const { return m_port.LastError(); }
    void SetMessageHandler(std::function<void(const std::string&)> fnHandler)
    {
        m_port.SetMessageHandler(std::move(fnHandler));
    }
    void SetPortLostHandler(std::function<void(const std::string&)> fnHandler)
    {
        m_port.SetPortLostHandler(std::move(fnHandler));
    }
    // For the notification of arriving bytes and the wait for them.
    CCommTransport& Transport() { return m_port.Transport(); }
    // Received bytes not yet parsed (nor dropped as junk).
    std::size_t BytesWaiting() const { return m_port.RingWaiting(); }

    // The millisecond tick counter; by default the steady clock. Tests give a virtual one.
    void SetClock(std::function<std::uint32_t()> fnTickCount);
    // Receives every frame sent and received while set; off (empty) by default.
    void SetTraceSink(std::function<void(const TraceEntry&)> fnSink);

    // The clock's time in milliseconds.
    std::uint32_t Now() const { return m_fnTickCount(); }

    // Send a request frame with no transaction to take its reply (CModbusRequest sends through
    // these). True when the whole frame was written.
    bool ReadRegisters(std::uint8_t byAddress, std::uint16_t wStart, std::uint16_t wCount);
    // Refuses (sends nothing) more values than a request can hold.
    bool WriteRegisters(std::uint8_t byAddress, std::uint16_t wStart,
                        std::span<const std::uint16_t> values);
    // Once per tick: move received bytes into the ring and parse at most one frame; a reply
    // goes to the oldest waiting taker it answers, and to none when it answers none.
    void Poll();
    // The taker is offered the replies parsed from now on until it takes one or stops waiting.
    void AwaitReply(CReplyTaker& taker);
    void StopWaiting(CReplyTaker& taker);
    // Whether this tick's parse produced a frame with a matching LRC.
    bool FrameValid() const { return m_bFrameValid; }

    // The last request frame sent (or tried).
    std::string_view LastFrame() const { return m_strSent; }
    int GoodFrames() const { return m_nGoodFrames; }
    int BadFrames() const { return m_nBadFrames; }
    // Request frames sent (or tried while the port was closed) since the master was made.
    int RequestsSent() const { return m_nRequestsSent; }

private:
    void HandReplyToItsTaker();
    bool SendFrame(std::span<const std::uint8_t> request);
    void ParseFrame();
    bool FindWholeFrame(std::size_t& nStart) const;
    void DropBeforeFrame(std::size_t nCount);
    void GuardFullRing();
    void CountBadFrame(std::string strText);
    void Trace(TraceEntry::Kind kind, std::string strText);

    std::string m_strSent; // the last request frame
    int m_nRequestsSent = 0;
    std::vector<CReplyTaker*> m_arWaiting; // oldest first

    bool m_bFrameValid = false; // this parse produced a frame whose LRC matched

    // The frame being parsed: address, function, data and LRC.
    std::array<std::uint8_t, 2 + kMaxDataBytes> m_abyFrame{};
    std::size_t m_nReplyLength = 0; // data bytes in m_abyFrame, without the LRC
    int m_nGoodFrames = 0;
    int m_nBadFrames = 0;

    CCommPort m_port;
    std::function<std::uint32_t()> m_fnTickCount;
    std::function<void(const TraceEntry&)> m_fnTrace;
    std::string m_strRawFrame; // characters of the frame being parsed
};
