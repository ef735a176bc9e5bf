#include "link/modbus_master.h"

#include "link/modbus_codec.h"

#include <algorithm>
#include <chrono>

namespace {

std::uint32_t SteadyTickCount()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

CModBusMaster::CModBusMaster(std::unique_ptr<CCommTransport> pTransport, std::size_t nRingSize)
    : m_port(std::move(pTransport), nRingSize), m_fnTickCount(SteadyTickCount)
{
}

CModBusMaster::~CModBusMaster() = default;

void CModBusMaster::SetClock(std::function<std::uint32_t()> fnTickCount)
{
    m_fnTickCount = fnTickCount ? std::move(fnTickCount) : SteadyTickCount;
}

void CModBusMaster::SetTraceSink(std::function<void(const TraceEntry&)> fnSink)
{
    m_fnTrace = std::move(fnSink);
}

void CModBusMaster::Trace(TraceEntry::Kind kind, std::string strText)
{
    if (m_fnTrace)
        m_fnTrace(TraceEntry{kind, m_fnTickCount(), std::move(strText)});
}

bool CModBusMaster::ReadRegisters(std::uint8_t byAddress, std::uint16_t wStart,
                                  std::uint16_t wCount)
{
    return SendFrame(modbus::ReadRequest(byAddress, wStart, wCount));
}

bool CModBusMaster::WriteRegisters(std::uint8_t byAddress, std::uint16_t wStart,
                                   std::span<const std::uint16_t> values)
{
    // A request cut at its size limit would carry a count that its data does not match.
    if (values.size() > static_cast<std::size_t>(kMaxWriteRegisters))
        return false;
    return SendFrame(modbus::WriteRequest(byAddress, wStart, values));
}

bool CModBusMaster::SendFrame(std::span<const std::uint8_t> request)
{
    m_strSent = modbus::EncodeFrame(request);
    ++m_nRequestsSent;
    if (!IsOpen())
        return false;
    Trace(TraceEntry::kSent, m_strSent);
    auto nWritten = m_port.WriteBytes(reinterpret_cast<const std::uint8_t*>(m_strSent.data()),
                                      m_strSent.size());
    return nWritten == static_cast<std::int64_t>(m_strSent.size());
}

void CModBusMaster::Poll()
{
    if (!IsOpen())
        return;
    if (m_port.ReadAvailable() < 0)
        return; // the port has gone; the port-lost handler has been told
    ParseFrame();
    GuardFullRing();
}

// Looks, without consuming anything, for a ':' followed later by a line feed. A ':' always
// starts a new frame, so the frame is the last ':' before the first such line feed. Without
// a whole frame, nStart is the last ':' of the ring, or the number of bytes waiting if none.
bool CModBusMaster::FindWholeFrame(std::size_t& nStart) const
{
    std::size_t nWaiting = m_port.RingWaiting();
    nStart = nWaiting;
    bool bColonSeen = false;
    for (std::size_t i = 0; i < nWaiting; ++i) {
        char ch = static_cast<char>(m_port.RingPeek(i));
        if (ch == modbus::kFrameStart) {
            bColonSeen = true;
            nStart = i;
        } else if (ch == modbus::kLineFeed && bColonSeen) {
            return true;
        }
    }
    return false;
}

// Bytes before the frame's ':' are dropped; an earlier ':' among them began a frame that never
// ended, which counts as a bad frame.
void CModBusMaster::DropBeforeFrame(std::size_t nCount)
{
    bool bOpenFrame = false;
    std::string strOpen;
    for (std::size_t i = 0; i < nCount; ++i) {
        char ch = static_cast<char>(m_port.RingTake());
        if (ch == modbus::kFrameStart) {
            if (bOpenFrame)
                CountBadFrame(std::move(strOpen));
            bOpenFrame = true;
            strOpen.clear();
        }
        if (bOpenFrame && m_fnTrace)
            strOpen += ch;
    }
    if (bOpenFrame)
        CountBadFrame(std::move(strOpen));
}

void CModBusMaster::ParseFrame()
{
    m_bFrameValid = false;
    if (m_port.RingEmpty())
        return;
    std::size_t nStart = 0;
    if (!FindWholeFrame(nStart)) {
        // Only a frame begun by the last ':' can still be completed: what comes before it
        // goes now, so a port that streams other data is not scanned again on every poll.
        DropBeforeFrame(nStart);
        return;
    }

    DropBeforeFrame(nStart);
    // The frame whole, ':' to LF, decoded by the codec's one rule (hex pairs only, CR LF, the
    // LRC): a character that is no hex digit makes the frame bad, as it does for the virtual
    // generator.
    m_strRawFrame.clear();
    while (!m_port.RingEmpty()) {
        const char ch = static_cast<char>(m_port.RingTake());
        m_strRawFrame += ch;
        if (ch == modbus::kLineFeed)
            break;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = modbus::DecodeFrame(m_strRawFrame);
    if (!bytes || bytes->size() < 2 || bytes->size() > m_abyFrame.size()) {
        CountBadFrame(std::move(m_strRawFrame));
        return;
    }
    std::copy(bytes->begin(), bytes->end(), m_abyFrame.begin());
    m_nReplyLength = bytes->size() - 2;
    ++m_nGoodFrames;
    m_bFrameValid = true;
    Trace(TraceEntry::kReceived, std::move(m_strRawFrame));
    HandReplyToItsTaker();
}

void CModBusMaster::CountBadFrame(std::string strText)
{
    ++m_nBadFrames;
    Trace(TraceEntry::kBad, std::move(strText));
}

// A full ring that holds no whole frame can never make room by parsing. Bytes before its last
// ':' cannot belong to a frame still arriving, so they go (counted as a bad frame); a ring that
// is one unterminated frame from end to end is longer than any frame and goes whole.
void CModBusMaster::GuardFullRing()
{
    std::size_t nStart = 0;
    if (m_port.RingSize() == 0 || m_port.RingFree() > 0 || FindWholeFrame(nStart))
        return;
    std::size_t nWaiting = m_port.RingWaiting();
    std::size_t nLastColon = nWaiting;
    for (std::size_t i = nWaiting; i-- > 0;) {
        if (static_cast<char>(m_port.RingPeek(i)) == modbus::kFrameStart) {
            nLastColon = i;
            break;
        }
    }
    std::size_t nDrop = (nLastColon == 0 || nLastColon == nWaiting) ? nWaiting : nLastColon;
    m_port.RingSkip(nDrop);
    ++m_nBadFrames;
    Trace(TraceEntry::kDiscarded, std::to_string(nDrop) + " bytes dropped from a full ring");
}

void CModBusMaster::AwaitReply(CReplyTaker& taker)
{
    if (std::find(m_arWaiting.begin(), m_arWaiting.end(), &taker) == m_arWaiting.end())
        m_arWaiting.push_back(&taker);
}

void CModBusMaster::StopWaiting(CReplyTaker& taker)
{
    std::erase(m_arWaiting, &taker);
}

// A taker keeps what it needs of the reply now: the frame itself is gone with the next poll.
void CModBusMaster::HandReplyToItsTaker()
{
    const ModbusReply reply{m_abyFrame[0], m_abyFrame[1],
                            std::span<const std::uint8_t>(m_abyFrame.data() + 2, m_nReplyLength)};
    for (CReplyTaker* pTaker : m_arWaiting) {
        if (pTaker->TakeReply(reply)) {
            StopWaiting(*pTaker);
            return;
        }
    }
}
