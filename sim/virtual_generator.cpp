/*
 * Simulates the generator's serial side byte by byte. Receive stamps each written byte with its
 * arrival time, paced by the baud rate when one is set, and feeds ByteArrived, which gathers ':'
 * to line feed into a frame; FrameArrived decodes and logs it, and Answer gets a reply from the
 * model or the fault plan, applies the plan's faults and queues the encoded bytes with due times.
 * TakeDue and NextDueUs release those bytes against the caller's clock. The public methods lock
 * m_mutex (DescribeLog through RequestLog); the private helpers run under that lock.
 */
#include "sim/virtual_generator.h"

#include "link/modbus_codec.h"

#include <algorithm>
#include <cstdio>

namespace {

// Longest request frame a master can send: 1034 bytes, the LRC, ':' and CR LF.
constexpr std::size_t kMaxRequestChars = 2 * 1035 + 3;

// The LRC is passed in rather than computed here, so a fault can replace it.
std::string FrameWithLrc(const std::vector<std::uint8_t>& bytes, std::uint8_t byLrc,
                         bool bLowerCase)
{
    std::string strFrame(1, modbus::kFrameStart);
    for (std::uint8_t by : bytes)
        modbus::AppendHexByte(strFrame, by, bLowerCase);
    modbus::AppendHexByte(strFrame, byLrc, bLowerCase);
    return strFrame + "\r\n";
}

std::string Hex4(std::uint16_t w)
{
    std::string strText;
    modbus::AppendHexWord(strText, w);
    return strText;
}

// Where a block's CRC word sits: page and offset within the page, or false when the area has no
// CRC (sample tables).
bool CrcPosition(int nArea, std::uint16_t& wPage, std::uint16_t& wOffset)
{
    int nWord = 0;
    if (nArea >= 17 && nArea <= 24)
        nWord = 2070; // after the 2070 words of a preset block
    else if (nArea == 31)
        nWord = 1032; // after the 1032 words of the calibration block
    else
        return false;
    // The page's high byte is the area and its low byte the window holding the word; wOffset is
    // the word's place in that window.
    wPage = static_cast<std::uint16_t>(nArea << 8 | nWord / CDeviceModel::kWindowWords);
    wOffset = static_cast<std::uint16_t>(nWord % CDeviceModel::kWindowWords);
    return true;
}

} // namespace

std::uint16_t LoggedRequest::Start() const
{
    // Bytes 2 and 3 of the PDU, high byte first; a PDU too short to hold them gives 0.
    return m_abyPdu.size() >= 4 ? static_cast<std::uint16_t>(m_abyPdu[2] << 8 | m_abyPdu[3]) : 0;
}

std::uint16_t LoggedRequest::Count() const
{
    return m_abyPdu.size() >= 6 ? static_cast<std::uint16_t>(m_abyPdu[4] << 8 | m_abyPdu[5]) : 0;
}

std::uint16_t LoggedRequest::Value(int nIndex) const
{
    // A function 16 PDU is address, function, start (2 bytes), count (2), byte count (1), then the
    // values, so Value(0) is bytes 7 and 8; an index past the end gives 0xFFFF.
    std::size_t nAt = 7 + 2 * static_cast<std::size_t>(nIndex);
    if (nIndex < 0 || nAt + 1 >= m_abyPdu.size())
        return 0xFFFF;
    return static_cast<std::uint16_t>(m_abyPdu[nAt] << 8 | m_abyPdu[nAt + 1]);
}

std::string LoggedRequest::Describe() const
{
    std::string strOut;
    // The address is shown only when it differs from the model's own, so ordinary requests read as
    // the short forms.
    if (!m_abyPdu.empty() && m_abyPdu[0] != CDeviceModel::kAddress) {
        // Appended piece by piece: "@" + std::to_string(...) inserts at the front of the
        // temporary, which g++ 12 at -O3 takes for an overlapping copy (a false -Wrestrict).
        strOut = "@";
        strOut += std::to_string(m_abyPdu[0]);
        strOut += ' ';
    }
    if (Function() == modbus::kReadHoldingRegisters)
        return strOut + "R " + Hex4(Start()) + " x" + std::to_string(Count());
    if (Function() == modbus::kWriteMultipleRegisters && Count() == 1)
        return strOut + "W " + Hex4(Start()) + "=" + Hex4(Value(0));
    if (Function() == modbus::kWriteMultipleRegisters)
        return strOut + "W " + Hex4(Start()) + " x" + std::to_string(Count());
    char sz[8];
    // Any other function prints as "F" and two hex digits, such as "F06", which fits the buffer.
    std::snprintf(sz, sizeof sz, "F%02X", Function());
    return strOut + sz;
}

void CVirtualGenerator::SetFaults(const FaultPlan& plan)
{
    std::lock_guard lock(m_mutex);
    m_plan = plan;
}

FaultPlan CVirtualGenerator::Faults() const
{
    std::lock_guard lock(m_mutex);
    return m_plan;
}

std::uint64_t CVirtualGenerator::ByteTimeNs() const
{
    // Ten bits a byte: start bit, eight data bits, stop bit.
    return m_plan.m_nBaudRate > 0
               ? 10'000'000'000ull / static_cast<std::uint64_t>(m_plan.m_nBaudRate)
               : 0;
}

void CVirtualGenerator::Receive(const std::uint8_t* pData, std::size_t nCount, std::uint64_t nNowUs)
{
    std::lock_guard lock(m_mutex);
    std::uint64_t nByteNs = ByteTimeNs();
    std::uint64_t nNowNs = 1000 * nNowUs;
    for (std::size_t i = 0; i < nCount; ++i) {
        std::uint64_t nAtNs = nNowNs;
        if (nByteNs > 0) {
            // Bytes written together queue behind one another: three bytes at 9600 baud arrive
            // about 1.04, 2.08 and 3.12 ms after nNowUs, and the next write cannot arrive before
            // the last of them.
            nAtNs = std::max(nNowNs, m_nRxFreeNs) + nByteNs;
            m_nRxFreeNs = nAtNs;
        }
        ByteArrived(static_cast<char>(pData[i]), nAtNs);
    }
}

void CVirtualGenerator::ByteArrived(char ch, std::uint64_t nAtNs)
{
    if (ch == modbus::kFrameStart) {
        if (m_bInFrame)
            ++m_nBadRequestFrames; // a ':' always starts a new frame
        m_bInFrame = true;
        m_strFrame.assign(1, ch);
        return;
    }
    // Bytes outside a frame are dropped without being counted.
    if (!m_bInFrame)
        return;
    m_strFrame += ch;
    if (ch == modbus::kLineFeed) {
        m_bInFrame = false;
        FrameArrived(nAtNs);
    } else if (m_strFrame.size() > kMaxRequestChars) {
        m_bInFrame = false;
        ++m_nBadRequestFrames;
    }
}

void CVirtualGenerator::FrameArrived(std::uint64_t nAtNs)
{
    auto pdu = modbus::DecodeFrame(m_strFrame);
    // A PDU shorter than two bytes lacks a function code.
    if (!pdu || pdu->size() < 2) {
        ++m_nBadRequestFrames; // a slave ignores a frame it cannot read
        return;
    }
    // The pre-increment numbers requests from 1; the log keeps microseconds while the reply delay
    // below uses the nanosecond time.
    LoggedRequest request{++m_nRequests, nAtNs / 1000, std::move(*pdu)};
    m_nLastRequestNs = nAtNs;
    // The log is bounded: at kLogLimit the oldest entry leaves before the new one enters.
    if (m_arLog.size() >= kLogLimit)
        m_arLog.pop_front();
    m_arLog.push_back(request);
    Answer(request);
}

void CVirtualGenerator::Answer(const LoggedRequest& request)
{
    std::optional<std::vector<std::uint8_t>> reply;
    std::uint8_t byAddress = request.m_abyPdu[0];
    // An exception fault replaces the model's answer and leaves the model untouched; a request to
    // another address then gets no reply at all.
    if (m_plan.m_exception.Matches(request.m_nNumber)) {
        if (byAddress == CDeviceModel::kAddress)
            reply = CDeviceModel::ExceptionReply(byAddress, request.Function(),
                                                 m_plan.m_byExceptionCode);
    } else {
        reply = m_model.Handle(request.m_abyPdu);
    }
    // With a dropped reply the model has still handled the request, so a write takes effect even
    // though the master hears nothing.
    if (!reply || m_plan.m_dropReply.Matches(request.m_nNumber))
        return;
    // The CRC word is altered before the LRC is computed, so the frame itself stays valid and only
    // the block's CRC reads wrong.
    CorruptCrcWord(request, *reply);
    std::uint8_t byLrc = modbus::Lrc(*reply);
    if (m_plan.m_badLrc.Matches(request.m_nNumber))
        byLrc = static_cast<std::uint8_t>(byLrc + 1);
    // The delay counts from the last byte of the request; a negative delay counts as 0.
    std::uint64_t nReadyNs = m_nLastRequestNs + 1'000'000ull * static_cast<std::uint64_t>(
                                                                   std::max(0, m_plan.m_nDelayMs));
    if (!m_plan.m_strGarbage.empty())
        QueueBytes(m_plan.m_strGarbage, nReadyNs, m_plan.m_bSplitBytes);
    QueueBytes(FrameWithLrc(*reply, byLrc, m_plan.m_bLowerCase), nReadyNs, m_plan.m_bSplitBytes);
}

void CVirtualGenerator::CorruptCrcWord(const LoggedRequest& request,
                                       std::vector<std::uint8_t>& reply)
{
    std::uint16_t wPage = 0;
    std::uint16_t wOffset = 0;
    // Acts only while corrupt reads remain, on a function 3 reply, for an area with a CRC, and
    // when the model's page register selects the page holding that CRC.
    if (m_plan.m_nCorruptCrcReads <= 0 || reply.size() < 3 ||
        reply[1] != modbus::kReadHoldingRegisters ||
        !CrcPosition(m_plan.m_nCorruptCrcArea, wPage, wOffset) ||
        m_model.Register(CDeviceModel::kPage) != wPage)
        return;
    std::uint32_t nRegister = CDeviceModel::kWindow + wOffset;
    // The sum is taken in 32 bits so that a read running past 0xFFFF does not wrap around and
    // falsely cover the register.
    if (nRegister < request.Start() ||
        nRegister >= std::uint32_t{request.Start()} + request.Count())
        return;
    // A function 3 reply is address, function and byte count, then the words, so the word sits 3
    // bytes in.
    std::size_t nAt = 3 + 2 * (nRegister - request.Start());
    auto wValue = static_cast<std::uint16_t>(reply[nAt] << 8 | reply[nAt + 1]);
    // Never 0xFFFF: that would read as a block without a CRC, which is not checked.
    auto wBad = static_cast<std::uint16_t>(wValue ^ 1);
    // For example 0xFFFE ^ 1 gives 0xFFFF, so 0xFFFE ^ 2 = 0xFFFC is used instead.
    if (wBad == 0xFFFF)
        wBad = static_cast<std::uint16_t>(wValue ^ 2);
    reply[nAt] = static_cast<std::uint8_t>(wBad >> 8);
    reply[nAt + 1] = static_cast<std::uint8_t>(wBad);
    // One count is used per corrupted read, so the fault hits exactly m_nCorruptCrcReads reads.
    --m_plan.m_nCorruptCrcReads;
}

void CVirtualGenerator::QueueBytes(const std::string& strBytes, std::uint64_t nReadyNs, bool bSplit)
{
    std::uint64_t nByteNs = ByteTimeNs();
    std::uint64_t nGapNs =
        bSplit ? 1000ull * static_cast<std::uint64_t>(std::max(0, m_plan.m_nSplitGapUs)) : 0;
    for (char ch : strBytes) {
        // A byte is there once its last bit is; split bytes keep a gap from the one before.
        std::uint64_t nAtNs = std::max(nReadyNs, m_nTxFreeNs + nGapNs) + nByteNs;
        m_arOutput.push_back(DueByte{nAtNs, static_cast<std::uint8_t>(ch)});
        m_nTxFreeNs = nAtNs;
    }
}

std::size_t CVirtualGenerator::TakeDue(std::uint64_t nNowUs, std::vector<std::uint8_t>& out)
{
    std::lock_guard lock(m_mutex);
    std::size_t nTaken = 0;
    // Due times are compared in nanoseconds, so a byte due part-way through a microsecond waits
    // for the next whole one.
    while (!m_arOutput.empty() && m_arOutput.front().m_nDueNs <= 1000 * nNowUs) {
        out.push_back(m_arOutput.front().m_by);
        m_arOutput.pop_front();
        ++nTaken;
    }
    return nTaken;
}

std::uint64_t CVirtualGenerator::NextDueUs() const
{
    std::lock_guard lock(m_mutex);
    // Rounded up so that TakeDue at the returned time does yield the byte: a byte due at 1500 ns
    // gives 2 µs.
    return m_arOutput.empty() ? kNever : (m_arOutput.front().m_nDueNs + 999) / 1000;
}

void CVirtualGenerator::SendRaw(const std::string& strBytes, std::uint64_t nNowUs)
{
    std::lock_guard lock(m_mutex);
    // The bytes are ready at once, but QueueBytes still places them after any bytes already
    // queued.
    QueueBytes(strBytes, 1000 * nNowUs, false);
}

void CVirtualGenerator::ResetLine()
{
    std::lock_guard lock(m_mutex);
    m_strFrame.clear();
    m_bInFrame = false;
    m_arOutput.clear();
    // Line times go back to 0 so that old bytes cannot delay new ones; the request log, the
    // request count and the bad-frame count are kept.
    m_nRxFreeNs = m_nTxFreeNs = 0;
}

std::vector<LoggedRequest> CVirtualGenerator::RequestLog() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock so the caller can read it while the generator keeps running.
    return {m_arLog.begin(), m_arLog.end()};
}

std::vector<std::string> CVirtualGenerator::DescribeLog() const
{
    std::vector<std::string> arOut;
    for (const LoggedRequest& request : RequestLog())
        arOut.push_back(request.Describe());
    return arOut;
}

void CVirtualGenerator::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_arLog.clear();
}

int CVirtualGenerator::BadRequestFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_nBadRequestFrames;
}
