// An exception reply from the generator, on the virtual clock: acknowledge and busy are sent
// again after the time-out as an unanswered request is, every other code ends the operation at
// once, telling the code and its Modbus name, and nothing more is sent.
#include "device/firmware_version_read.h"
#include "device/sequencer_fixture.h"

namespace {

struct ExceptionCase
{
    const char* m_szName;
    std::uint8_t m_byCode;
    bool m_bResent;         // the request is sent again and the operation completes
    const char* m_szStatus; // the status line at the end
};

const ExceptionCase kExceptionCases[] = {
    {"IllegalFunction", 1, false, "Exception reply 1 (illegal function)"},
    {"IllegalDataAddress", 2, false, "Exception reply 2 (illegal data address)"},
    {"IllegalDataValue", 3, false, "Exception reply 3 (illegal data value)"},
    {"ServerDeviceFailure", 4, false, "Exception reply 4 (server device failure)"},
    {"Acknowledge", 5, true, "Done"},
    {"ServerDeviceBusy", 6, true, "Done"},
    {"UndefinedCode", 0x42, false, "Exception reply 66 (unknown)"},
};

class ExceptionReply : public SequencerTest, public ::testing::WithParamInterface<ExceptionCase>
{
protected:
    // The calibration read that lets a write go straight to the preset, its end forgotten.
    void Prepare()
    {
        ReadCalibrationFirst();
        m_host.m_arOutcomes.clear();
    }

    // The generator refuses the nth request of what follows with the case's code.
    void RefuseRequest(int nRequest)
    {
        SetFaults([&](FaultPlan& plan) {
            plan.m_exception.m_setNumbers = {m_nRequestBase + nRequest};
            plan.m_byExceptionCode = GetParam().m_byCode;
        });
    }

    // Virtual milliseconds at which each request of the log arrived, from the first.
    std::vector<std::uint64_t> RequestTimesMs() const
    {
        std::vector<std::uint64_t> times;
        for (const LoggedRequest& request : m_generator.RequestLog())
            times.push_back((request.m_nTimeUs - m_generator.RequestLog().front().m_nTimeUs) /
                            1000);
        return times;
    }
};

TEST_P(ExceptionReply, ToTriggerEndsAtOnceOrIsResentAfterTheTimeOut)
{
    Prepare();
    m_def.m_nTransientCycles = 5;
    RefuseRequest(1);
    ASSERT_TRUE(Sequencer().StartTrigger(m_def));
    ASSERT_TRUE(TickUntilIdle());

    const ExceptionCase& c = GetParam();
    EXPECT_EQ(m_host.LastStatus(), c.m_szStatus);
    ASSERT_EQ(m_host.m_arOutcomes.size(), 1u);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_kind,
              c.m_bResent ? OutcomeKind::done : OutcomeKind::exceptionReply);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_strText, c.m_szStatus);
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    if (c.m_bResent) {
        EXPECT_EQ(Log(), (RequestList{"W 0F02=0005", "W 0F02=0005"}));
        const std::vector<std::uint64_t> times = RequestTimesMs();
        ASSERT_EQ(times.size(), 2u);
        EXPECT_GT(times[1], 1000u) << "the refused attempt waits out its time-out";
        EXPECT_LE(times[1], 1002u);
    } else {
        EXPECT_EQ(Log(), (RequestList{"W 0F02=0005"})) << "a refused request is not resent";
    }
}

// Refused halfway through a block: a code that is not resent stops the write on that page (the
// generator said it cannot go on, so not even the transfer mode is switched off); acknowledge
// and busy send the page again and the write completes.
TEST_P(ExceptionReply, ToAPageOfAPresetWriteEndsTheWriteThereOrResendsThePage)
{
    const ExceptionCase& c = GetParam();
    Prepare();
    m_def = DistinctWaveform(2);
    m_def.m_nPreset = 2;
    RefuseRequest(5); // mode, area, frequency, page 0, then page 0's words
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    ASSERT_TRUE(TickUntilIdle());

    RequestList expected = {"W 0F05=0001", "W 0F01=0002",
                            "W 0F00=" + Hex4(FrequencyRegisterValue(m_def.m_fFrequency)),
                            "W 0F04=0200", "W 1000 x128"};
    if (c.m_bResent) {
        RequestList whole =
            PresetWrite(2, SamplePageCount(2), FrequencyRegisterValue(m_def.m_fFrequency));
        whole.insert(whole.begin() + 4, "W 1000 x128");
        expected = whole;
    }
    EXPECT_EQ(Log(), expected);
    ASSERT_EQ(m_host.m_arOutcomes.size(), 1u);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_kind,
              c.m_bResent ? OutcomeKind::done : OutcomeKind::exceptionReply);
    EXPECT_EQ(m_host.LastStatus(), c.m_szStatus);
}

TEST_P(ExceptionReply, ToTheFirmwareVersionReadEndsItWithTheCode)
{
    const ExceptionCase& c = GetParam();
    SetFaults([&](FaultPlan& plan) {
        plan.m_exception.m_setNumbers = {1};
        plan.m_byExceptionCode = c.m_byCode;
    });
    ASSERT_TRUE(m_pMaster->OpenAt(kSimPort, 115200));
    CFirmwareVersionRead read(*m_pMaster, CModbusRequest::kDefaultAttempts);
    for (int i = 0; i < 10000 && !read.IsRead() && !read.HasFailed(); ++i) {
        m_clock.AdvanceMs(1);
        m_pMaster->Poll();
        read.Step();
    }
    EXPECT_EQ(read.IsRead(), c.m_bResent);
    EXPECT_EQ(read.WasRefused(), !c.m_bResent);
    EXPECT_EQ(read.ExceptionCode(), c.m_bResent ? 0 : c.m_byCode);
    EXPECT_EQ(Log().size(), c.m_bResent ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Codes, ExceptionReply, ::testing::ValuesIn(kExceptionCases),
                         [](const auto& info) { return std::string(info.param.m_szName); });

} // namespace
