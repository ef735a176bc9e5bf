// Modbus ASCII master: builds and sends function 3 and function 16 requests, parses reply frames
// out of the receive ring (one frame per poll, only whole frames), and tells the caller whether
// the reply it waits for has arrived or how long it has waited. One request is in flight at a time.
#pragma once

#include "link/comm_port.h"
#include "link/trace_entry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct ReplyStatus
{
    bool m_bArrived = false;       // the expected reply was parsed on this tick
    std::uint32_t m_dwElapsed = 0; // milliseconds waited since the request was sent
};

class CModBusMaster : public CCommPort
{
public:
    static constexpr std::size_t kMaxRequestBytes = 1034;
    static constexpr std::size_t kMaxFrameChars = 2 * kMaxRequestBytes + 5;
    static constexpr std::size_t kMaxDataBytes = 1025; // data bytes of a reply, LRC included
    static constexpr int kMaxWriteRegisters = 513;     // what fits in kMaxRequestBytes

    explicit CModBusMaster(std::unique_ptr<CCommTransport> pTransport,
                           std::size_t nRingSize = kDefaultRingSize);

    // The millisecond tick counter; by default the steady clock. Tests give a virtual one.
    void SetClock(std::function<std::uint32_t()> fnTickCount);
    // Receives every frame sent and received while set; off (empty) by default.
    void SetTraceSink(std::function<void(const TraceEntry&)> fnSink);

    bool ReadRegisters(std::uint8_t byAddress, std::uint16_t wStart, std::uint16_t wCount);
    // Refuses (sends nothing) more values than a request can hold.
    bool WriteRegisters(std::uint8_t byAddress, std::uint16_t wStart,
                        std::span<const std::uint16_t> values);
    // Sends the request built in m_abyRequest; true when the whole frame was written.
    bool SendFrame();
    // Once per tick: move received bytes into the ring and parse at most one frame.
    void Poll();
    // Address 0 accepts a reply from any address.
    ReplyStatus CheckReply(std::uint8_t byAddress, std::uint8_t byFunction, std::uint16_t wStart,
                           std::uint16_t wCount);

    // The last frame whose LRC matched.
    std::uint8_t ReplyAddress() const { return m_abyReply[0]; }
    std::uint8_t ReplyFunction() const { return m_abyReply[1]; }
    std::span<const std::uint8_t> ReplyData() const;
    // Register i of a function 3 reply (after its byte count), 0xFFFF beyond the reply's data.
    std::uint16_t ReplyRegister(int nIndex) const;
    // Whether this tick's parse produced a frame with a matching LRC.
    bool FrameValid() const { return m_bFrameValid; }

    std::string_view LastFrame() const { return {m_szFrame.data(), m_nFrameLen}; }
    int GoodFrames() const { return m_nGoodFrames; }
    int BadFrames() const { return m_nBadFrames; }

private:
    void BeginRequest();
    void AppendRequestByte(std::uint8_t by);
    void ParseFrame();
    std::uint8_t ReadHexByte();
    bool FindWholeFrame(std::size_t& nStart) const;
    void DropBeforeFrame(std::size_t nCount);
    bool ReplyMatches(std::uint8_t byAddress, std::uint8_t byFunction, std::uint16_t wStart,
                      std::uint16_t wCount) const;
    void GuardFullRing();
    void CountBadFrame(std::string strText);
    void Trace(TraceEntry::Kind kind, std::string strText);

    std::array<std::uint8_t, kMaxRequestBytes> m_abyRequest{};
    std::size_t m_nRequestLen = 0;
    std::uint16_t m_wLrcSum = 0;
    std::array<char, kMaxFrameChars> m_szFrame{};
    std::size_t m_nFrameLen = 0;
    std::uint8_t m_byLastFunction = 0;
    std::uint32_t m_dwRequestTick = 0;
    std::uint32_t m_dwElapsed = 0;

    bool m_bSynced = false;       // a ':' has been consumed
    bool m_bLineEnd = false;      // the frame's line feed has been read
    bool m_bFrameStarted = false; // this parse began a frame
    bool m_bFrameValid = false;   // this parse produced a frame whose LRC matched

    std::array<std::uint8_t, kMaxDataBytes> m_abyData{};      // the frame being parsed
    std::array<std::uint8_t, 2 + kMaxDataBytes> m_abyReply{}; // address, function, data
    std::size_t m_nReplyLength = 0;                           // data bytes in m_abyReply
    int m_nGoodFrames = 0;
    int m_nBadFrames = 0;

    std::function<std::uint32_t()> m_fnTickCount;
    std::function<void(const TraceEntry&)> m_fnTrace;
    std::string m_strRawFrame; // characters of the frame being parsed, kept while tracing
};
