// The generator at byte level: takes the bytes a master writes, answers whole request frames
// through the device model, and hands out the reply bytes when they are due, with the faults of
// the fault plan and, when asked, the timing of a real serial line. Thread-safe: the pty server
// runs it in its own thread while a test inspects it.
#pragma once

#include "sim/device_model.h"
#include "sim/fault_plan.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

struct LoggedRequest
{
    int m_nNumber = 0;                  // from 1, in order of arrival
    std::uint64_t m_nTimeUs = 0;        // when its last byte had arrived
    std::vector<std::uint8_t> m_abyPdu; // address, function, data

    std::uint8_t Function() const { return m_abyPdu.size() > 1 ? m_abyPdu[1] : 0; }
    std::uint16_t Start() const;
    std::uint16_t Count() const;
    std::uint16_t Value(int nIndex) const; // of a function 16 request
    // "R 0F00 x6", "W 0F05=0001", "W 1000 x128": enough to check the order of a sequence.
    std::string Describe() const;
};

class CVirtualGenerator
{
public:
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::size_t kLogLimit = 100000; // oldest requests leave the log first

    CVirtualGenerator() = default;

    void SetFaults(const FaultPlan& plan);
    FaultPlan Faults() const;

    // Bytes written by the master at nNowUs (microseconds on the caller's clock).
    void Receive(const std::uint8_t* pData, std::size_t nCount, std::uint64_t nNowUs);
    // Appends reply bytes due by nNowUs to out; returns how many.
    std::size_t TakeDue(std::uint64_t nNowUs, std::vector<std::uint8_t>& out);
    // When the next reply byte is due, or kNever.
    std::uint64_t NextDueUs() const;
    // Queues raw bytes, due at once (after what is already queued).
    void SendRaw(const std::string& strBytes, std::uint64_t nNowUs);
    // Forgets a half-received request and every queued byte (a port reopened).
    void ResetLine();

    std::vector<LoggedRequest> RequestLog() const;
    std::vector<std::string> DescribeLog() const;
    void ClearLog();
    int BadRequestFrames() const;

    // Runs fn on the model under the generator's lock.
    template <class Fn> auto WithModel(Fn fn)
    {
        std::lock_guard lock(m_mutex);
        return fn(m_model);
    }

private:
    void ByteArrived(char ch, std::uint64_t nAtNs);
    void FrameArrived(std::uint64_t nAtNs);
    void Answer(const LoggedRequest& request);
    void CorruptCrcWord(const LoggedRequest& request, std::vector<std::uint8_t>& reply);
    void QueueBytes(const std::string& strBytes, std::uint64_t nReadyNs, bool bSplit);
    std::uint64_t ByteTimeNs() const;

    mutable std::mutex m_mutex;
    CDeviceModel m_model;
    FaultPlan m_plan;
    std::string m_strFrame; // the request being received, from its ':'
    bool m_bInFrame = false;
    // Line times in nanoseconds, so that byte times of a paced line add up without drift.
    std::uint64_t m_nRxFreeNs = 0; // when the receive line has carried its last byte
    std::uint64_t m_nTxFreeNs = 0; // when the transmit line is free again
    std::uint64_t m_nLastRequestNs = 0;
    struct DueByte
    {
        std::uint64_t m_nDueNs;
        std::uint8_t m_by;
    };
    std::deque<DueByte> m_arOutput;
    std::deque<LoggedRequest> m_arLog;
    int m_nRequests = 0;
    int m_nBadRequestFrames = 0;
};
