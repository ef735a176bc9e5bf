// Whatever a network client sends, the SCPI layer must hold no more than its limit, cut the
// bytes into the same messages however they were split on the way, and answer every message
// with whole lines while the error queue stays within its depth.
#include "scpi/scpi_errors.h"
#include "scpi/scpi_input.h"
#include "scpi/scpi_interpreter.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLimit = 256; // small, so that short inputs reach the limits often

// Answers every device call at once, as an instrument without a device would.
class CQuietInstrument : public scpi::CScpiInstrument
{
public:
    using Reply = scpi::InstrumentReply;
    std::string Identity() override { return "0,0"; }
    Reply SelfTest() override { return Reply::Done(); }
    Reply SelectPreset(int) override { return Reply::Done(); }
    Reply SelectedPreset() override { return Reply::Answer("1"); }
    Reply WritePreset(int, std::string_view) override
    {
        return Reply::Failure(scpi::kIllegalParameterValue, "line 1: \"x\"");
    }
    Reply ReadPreset(int) override { return Reply::Answer(std::string("\xff\xfe\n;", 4)); }
    Reply WriteAllPresets(std::string_view) override { return Reply::Done(); }
    Reply ReadAllPresets() override { return Reply::Answer("#"); }
    Reply VerifyPreset(int, std::string_view) override { return Reply::Answer("0"); }
    Reply PresetReadings(int) override { return Reply::Answer("{}"); }
    Reply SetFrequency(double) override { return Reply::Done(); }
    Reply Frequency() override { return Reply::Answer("50"); }
    Reply Trigger(int) override { return Reply::Failure(scpi::kHardwareError, "Request failed"); }
    Reply WriteCalibration(std::string_view) override { return Reply::Done(); }
    Reply ReadCalibration() override { return Reply::Answer(""); }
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
        const std::string strAnswer = interpreter.Execute(event.m_strMessage);
        if (!strAnswer.empty() && strAnswer.back() != '\n')
            std::abort();
        if (interpreter.Status().ErrorCount() > scpi::CScpiStatus::kQueueDepth)
            std::abort();
    }
    return 0;
}
