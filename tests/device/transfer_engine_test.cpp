// The transfer engine on its own, against the virtual generator on the virtual clock: a read's
// outcome carries what the generator holds (and nothing is decoded anywhere else), a request
// started from the end of another runs after it, a progress scope counts several requests as
// one, and a failure ends with its kind and no result.
#include "device/operation_texts.h"
#include "device/sequencer_fixture.h"
#include "device/transfer_engine.h"

#include <optional>

namespace {

class EngineTest : public SequencerTest
{
protected:
    EngineTest() { m_bOpened = m_pMaster->OpenAt(kSimPort, 115200); }

    // Ticks of 1 ms until the engine is idle; false when it still runs after nMaxTicks.
    bool RunToEnd(int nMaxTicks = 100000)
    {
        for (int i = 0; i < nMaxTicks && m_engine.IsRunning(); ++i) {
            m_clock.AdvanceMs(1);
            m_engine.PollAndStep();
        }
        return !m_engine.IsRunning();
    }

    CTransferEngine::EndedFn Keep()
    {
        return [this](const Outcome& outcome) { m_outcomes.push_back(outcome); };
    }

    bool m_bOpened = false;
    CTransferEngine m_engine{m_host, *m_pMaster};
    std::vector<Outcome> m_outcomes;
};

TEST_F(EngineTest, PresetReadBringsBackTheStoredBlockOverTheFieldsItDoesNotCarry)
{
    ASSERT_TRUE(m_bOpened);
    const WaveformDefinition stored = DistinctWaveform(3);
    StorePreset(3, stored);
    WaveformDefinition base;
    base.m_nPreset = 3;
    base.m_fMidScale = 1234; // not in the block: the base's value stays

    m_engine.Read(MakePresetReadRequest(base), "Selecting", Keep());
    ASSERT_TRUE(RunToEnd());

    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].m_kind, OutcomeKind::done);
    ASSERT_NE(m_outcomes[0].m_pRead, nullptr);
    const WaveformDefinition& read = m_outcomes[0].m_pRead->m_def;
    ExpectSameWaveform(read, stored);
    EXPECT_EQ(read.m_nPreset, 3);
    EXPECT_EQ(read.m_fMidScale, 1234);
    EXPECT_FALSE(m_outcomes[0].m_pRead->m_bCrcFailed);
    EXPECT_EQ(Log(), PresetRead(3));
    EXPECT_EQ(m_def.m_fV12Angle, WaveformDefinition().m_fV12Angle) << "the editor's is untouched";
}

TEST_F(EngineTest, ReadBackReadsTheBlockThenTheSamplePagesOfThePreset)
{
    ASSERT_TRUE(m_bOpened);
    StorePreset(2, DistinctWaveform(2));
    BlockBuffer samples;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>((i * 7) & 0x7FFF);
    StoreBlock(PresetArea(2), samples, SamplePageCount(2));
    PresetWriteRequest written;
    written.m_nPreset = 2;
    WaveformDefinition base;
    base.m_nPreset = 2;

    m_engine.Read(MakeReadBackRequest(written, base), "Verifying", Keep());
    ASSERT_TRUE(RunToEnd());

    RequestList expected = PresetRead(2);
    expected.pop_back(); // transfer mode stays on for the sample pages
    Append(expected, PageTransfers(PresetArea(2), SamplePageCount(2), false));
    expected.push_back("W 0F05=0000");
    EXPECT_EQ(Log(), expected);
    ASSERT_EQ(m_outcomes.size(), 1u);
    ASSERT_NE(m_outcomes[0].m_pRead, nullptr);
    const std::vector<std::uint16_t>& arRead = m_outcomes[0].m_pRead->m_arSamples;
    ASSERT_EQ(arRead.size(), 128u * SamplePageCount(2));
    for (std::size_t i = 0; i < arRead.size(); ++i)
        ASSERT_EQ(arRead[i], (i * 7) & 0x7FFF) << "word " << i;
    ExpectSameWaveform(m_outcomes[0].m_pRead->m_def, DistinctWaveform(2));
}

TEST_F(EngineTest, CalibrationAndSelectedPresetReadsCarryWhatTheGeneratorHolds)
{
    ASSERT_TRUE(m_bOpened);
    CalibrationTable stored;
    stored.m_nOffset[2] = 17;
    stored.m_fAmplitude[1][0] = 1.25;
    StoreCalibration(stored);
    SetGeneratorRegister(kRegSelectedPreset, 4); // preset 5 plays

    m_engine.Read(MakeCalibrationReadRequest(CalibrationTable()), "Reading", Keep());
    ASSERT_TRUE(RunToEnd());
    m_engine.Read(MakeSelectedPresetReadRequest(), "", Keep());
    ASSERT_TRUE(RunToEnd());

    ASSERT_EQ(m_outcomes.size(), 2u);
    ASSERT_NE(m_outcomes[0].m_pRead, nullptr);
    EXPECT_EQ(m_outcomes[0].m_pRead->m_cal, stored);
    ASSERT_NE(m_outcomes[1].m_pRead, nullptr);
    EXPECT_EQ(m_outcomes[1].m_pRead->m_nPreset, 5);
    // A dot for each page after the first; an empty status keeps the line as it is.
    EXPECT_EQ(m_host.LastStatus(), "Reading" + std::string(kCalibrationBlockPages - 1, '.'));
}

TEST_F(EngineTest, ARequestStartedAtTheEndOfAnotherRunsAfterIt)
{
    ASSERT_TRUE(m_bOpened);
    std::vector<std::string> arEnds;
    m_engine.WriteRegister(DeviceOp::trigger, kRegTrigger, 3, "first", [&](const Outcome&) {
        arEnds.push_back("first");
        m_engine.WriteRegister(
            DeviceOp::setFrequency, kRegFrequency, 0x1900, "second",
            [&](const Outcome& outcome) { arEnds.push_back("second " + outcome.m_strText); });
    });
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(arEnds, (std::vector<std::string>{"first", "second Done"}));
    EXPECT_EQ(Log(), (RequestList{"W 0F02=0003", "W 0F00=1900"}));
    const auto& requests = m_generator.RequestLog();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_GT(requests[1].m_nTimeUs, requests[0].m_nTimeUs) << "from a later tick";
}

TEST_F(EngineTest, AProgressScopeCountsTheRequestsInItAsOne)
{
    ASSERT_TRUE(m_bOpened);
    ProgressScope scope;
    scope.m_nPagesTotal = 2 * kPresetBlockPages;
    m_engine.SetProgressScope(&scope);
    WaveformDefinition def;
    def.m_nPreset = 1;
    m_engine.Read(MakePresetReadRequest(def), "one", Keep());
    ASSERT_TRUE(RunToEnd());
    def.m_nPreset = 2;
    m_engine.Read(MakePresetReadRequest(def), "two", Keep());
    ASSERT_TRUE(RunToEnd());
    m_engine.SetProgressScope(nullptr);

    ASSERT_FALSE(m_host.m_arProgress.empty());
    for (std::size_t i = 0; i < m_host.m_arProgress.size(); ++i) {
        EXPECT_EQ(m_host.m_arProgress[i].second, 34) << i;
        if (i > 0) {
            EXPECT_GE(m_host.m_arProgress[i].first, m_host.m_arProgress[i - 1].first) << i;
        }
    }
    EXPECT_EQ(m_host.m_arProgress.back().first, 34);
    EXPECT_EQ(scope.m_nPagesDone, 34);
}

TEST_F(EngineTest, AFailedRequestEndsWithItsKindTheStatusAndNoResult)
{
    ASSERT_TRUE(m_bOpened);
    SetFaults([](FaultPlan& plan) { plan.m_dropReply.m_nEvery = 1; });
    m_engine.Read(MakeCalibrationReadRequest(CalibrationTable()), "Reading", Keep());
    ASSERT_TRUE(RunToEnd());

    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].m_kind, OutcomeKind::requestFailed);
    EXPECT_EQ(m_outcomes[0].m_strText, OperationTexts::kRequestFailed);
    EXPECT_EQ(m_outcomes[0].m_pRead, nullptr);
    EXPECT_EQ(m_engine.Status(), OperationTexts::kRequestFailed);
    EXPECT_EQ(Log().size(), 5u) << "the first page register, sent five times";
}

TEST_F(EngineTest, ABlockFailingItsCrcTwiceEndsWithCrcErrorAndWhatWasRead)
{
    ASSERT_TRUE(m_bOpened);
    StorePreset(4, DistinctWaveform(4));
    SetFaults([](FaultPlan& plan) {
        plan.m_nCorruptCrcArea = 16 + PresetArea(4);
        plan.m_nCorruptCrcReads = 2;
    });
    WaveformDefinition def;
    def.m_nPreset = 4;
    m_engine.Read(MakePresetReadRequest(def), "Selecting", Keep());
    ASSERT_TRUE(RunToEnd());

    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].m_kind, OutcomeKind::crcError);
    ASSERT_NE(m_outcomes[0].m_pRead, nullptr);
    EXPECT_TRUE(m_outcomes[0].m_pRead->m_bCrcFailed);
    EXPECT_EQ(m_host.m_arMessages, std::vector<std::string>{OperationTexts::kCrcError});
    EXPECT_TRUE(m_engine.CrcErrorShown());
}

} // namespace
