// Whatever a network client sends, the SCPI layer must hold no more than its limit, cut the
// bytes into the same messages however they were split on the way, and answer every message
// with whole lines while the error queue stays within its depth.
#include "scpi/scpi_errors.h"
#include "scpi/scpi_input.h"
#include "scpi/scpi_interpreter.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLimit = 256; // small, so that short inputs reach the limits often

// Answers every device call at once, as an instrument without a device would.
class CQuietInstrument : public scpi::CScpiInstrument
{
public:
    using Reply = scpi::InstrumentReply;
    using ReplyFn = scpi::ReplyFn;
    void Identity(ReplyFn fn) override { fn(Reply::Answer("0,0")); }
    scpi::NumericRange FrequencyRange() const override { return {0, 511.9921875, 60, "HZ"}; }
    scpi::InstrumentState State() const override
    {
        return {scpi::InstrumentState::kTransferring, scpi::InstrumentState::kCalibrationUnknown, 3,
                145};
    }
    void SelfTest(ReplyFn fn) override { fn(Reply::Done()); }
    void SelectPreset(int, ReplyFn fn) override { fn(Reply::Done()); }
    void SelectedPreset(ReplyFn fn) override { fn(Reply::Answer("1")); }
    void WritePreset(int, std::string_view, ReplyFn fn) override
    {
        fn(Reply::Failure(scpi::kIllegalParameterValue, "line 1: \"x\""));
    }
    void ReadPreset(int, ReplyFn fn) override { fn(Reply::Answer(std::string("\xff\xfe\n;", 4))); }
    void WriteAllPresets(std::string_view, ReplyFn fn) override { fn(Reply::Done()); }
    void ReadAllPresets(ReplyFn fn) override { fn(Reply::Answer("#")); }
    void VerifyPreset(int, std::string_view, ReplyFn fn) override { fn(Reply::Answer("0")); }
    void PresetReadings(int, ReplyFn fn) override { fn(Reply::Answer("{}")); }
    void SetFrequency(double, ReplyFn fn) override { fn(Reply::Done()); }
    void Frequency(ReplyFn fn) override { fn(Reply::Answer("50")); }
    void Trigger(int, ReplyFn fn) override
    {
        fn(Reply::Failure(scpi::kHardwareError, "Request failed"));
    }
    void WriteCalibration(std::string_view, ReplyFn fn) override { fn(Reply::Done()); }
    void ReadCalibration(ReplyFn fn) override { fn(Reply::Answer("")); }
};

std::vector<scpi::InputEvent> FeedInChunks(std::string_view bytes, std::size_t nChunk)
{
    scpi::CScpiInput input(kLimit);
    std::vector<scpi::InputEvent> events;
    for (std::size_t nPos = 0; nPos < bytes.size(); nPos += nChunk) {
        input.Feed(bytes.substr(nPos, nChunk), events);
        if (input.Held() > kLimit)
            std::abort();
    }
    return events;
}

bool SameEvents(const std::vector<scpi::InputEvent>& a, const std::vector<scpi::InputEvent>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].m_strMessage != b[i].m_strMessage || a[i].m_nError != b[i].m_nError)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    const std::size_t nChunk = 1 + pData[0] % 16;
    const std::string_view bytes(reinterpret_cast<const char*>(pData + 1), nSize - 1);
    const std::vector<scpi::InputEvent> events = FeedInChunks(bytes, bytes.size() + 1);
    if (!SameEvents(events, FeedInChunks(bytes, nChunk)))
        std::abort();

    CQuietInstrument instrument;
    scpi::CScpiInterpreter interpreter(instrument);
    for (const scpi::InputEvent& event : events) {
        if (event.m_nError != 0) {
            interpreter.InputError(event.m_nError, event.m_strDetail);
            continue;
        }
        // Every reply comes at once: the message is carried out before Execute returns.
        bool bDone = false;
        interpreter.Execute(event.m_strMessage, [&bDone](const std::string& strAnswer) {
            if (!strAnswer.empty() && strAnswer.back() != '\n')
                std::abort();
            bDone = true;
        });
        if (!bDone || interpreter.IsExecuting())
            std::abort();
        if (interpreter.Status().ErrorCount() > scpi::CScpiStatus::kQueueDepth)
            std::abort();
    }
    return 0;
}
