// Write Waveforms as a chain of requests on the transfer engine, against the virtual generator on
// the virtual clock: an unread calibration is read first and the write is worked out with it;
// a calibration read that fails writes nothing and leaves the calibration unread.
#include "device/operation_texts.h"
#include "device/preset_write_chain.h"
#include "device/sequencer_fixture.h"
#include "device/transfer_request.h"

namespace {

class WriteChainTest : public SequencerTest
{
protected:
    WriteChainTest()
    {
        m_bOpened = m_pMaster->OpenAt(kSimPort, 115200);
        m_def.m_nPreset = 2;
        m_def.m_fFrequency = 60;
        m_def.m_fNormalScale[0][0] = 80;
    }

    bool RunToEnd()
    {
        for (int i = 0; i < 100000 && m_engine.IsRunning(); ++i) {
            m_clock.AdvanceMs(1);
            m_engine.PollAndStep();
        }
        return !m_engine.IsRunning();
    }

    void Start(bool bVerify)
    {
        m_chain.Start(m_def, {"Reading", "Sending", "Verifying"}, bVerify,
                      [this](const Outcome& outcome) { m_outcomes.push_back(outcome); });
    }

    // The sample words that preset 2's area holds on the generator.
    std::vector<std::uint16_t> StoredSamples(std::size_t nWords)
    {
        const BlockBuffer stored = LoadBlock(PresetArea(2), SamplePageCount(2));
        return {stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(nWords)};
    }

    bool m_bOpened = false;
    CGeneratorCalibration m_calibration; // unknown until read or taken
    CTransferEngine m_engine{m_host, *m_pMaster};
    CPresetWriteChain m_chain{m_engine, m_calibration};
    std::vector<Outcome> m_outcomes;
};

TEST_F(WriteChainTest, AnUnreadCalibrationIsReadFirstAndTheWriteIsWorkedOutWithIt)
{
    ASSERT_TRUE(m_bOpened);
    CalibrationTable generators;
    generators.m_nOffset[0] = 300;
    generators.m_fAmplitude[0][0] = 0.5;
    StoreCalibration(generators);
    const PresetWriteRequest withNeutral = MakePresetWriteRequest(m_def, CalibrationTable());
    const PresetWriteRequest withGenerators = MakePresetWriteRequest(m_def, generators);
    ASSERT_NE(withNeutral.m_arSamples, withGenerators.m_arSamples) << "the test tells them apart";

    Start(/*bVerify=*/false);
    ASSERT_TRUE(RunToEnd());

    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].m_kind, OutcomeKind::done);
    EXPECT_TRUE(m_calibration.IsKnown());
    EXPECT_EQ(m_calibration.Table(), generators);
    RequestList expected = CalibrationRead();
    Append(expected, PresetWrite(2, 16, 60 * 128));
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(StoredSamples(withGenerators.m_arSamples.size()), withGenerators.m_arSamples);
    EXPECT_EQ(m_host.m_arStatuses.front(), "Reading");
}

// With the calibration known, the write is made with it and nothing is read first.
TEST_F(WriteChainTest, AKnownCalibrationIsUsedAndNothingIsReadFirst)
{
    ASSERT_TRUE(m_bOpened);
    CalibrationTable known;
    known.m_nOffset[1] = -200;
    known.m_fAmplitude[1][0] = 0.75;
    m_calibration.TakeWritten(known);
    const PresetWriteRequest withCallers = MakePresetWriteRequest(m_def, known);
    ASSERT_NE(withCallers.m_arSamples,
              MakePresetWriteRequest(m_def, CalibrationTable()).m_arSamples)
        << "the test tells them apart";

    Start(/*bVerify=*/false);
    ASSERT_TRUE(RunToEnd());

    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].m_kind, OutcomeKind::done);
    EXPECT_EQ(Log(), PresetWrite(2, 16, 60 * 128));
    EXPECT_EQ(StoredSamples(withCallers.m_arSamples.size()), withCallers.m_arSamples);
}

TEST_F(WriteChainTest, ACalibrationReadThatFailsWritesNothingAndStaysUnread)
{
    ASSERT_TRUE(m_bOpened);
    SetFaults([](FaultPlan& plan) { plan.m_dropReply.m_nEvery = 1; });

    Start(/*bVerify=*/true);
    ASSERT_TRUE(RunToEnd());

    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].m_kind, OutcomeKind::requestFailed);
    EXPECT_FALSE(m_calibration.IsKnown());
    for (const std::string& strRequest : Log())
        EXPECT_EQ(strRequest, "W 0F04=" + Hex4(kCalibrationArea * 256)) << "only the first page";
}

TEST_F(WriteChainTest, AVerifiedWriteReadsThePresetBackAfterTheWrite)
{
    ASSERT_TRUE(m_bOpened);
    m_calibration.TakeRead(CalibrationTable());

    Start(/*bVerify=*/true);
    ASSERT_TRUE(RunToEnd());

    ASSERT_EQ(m_outcomes.size(), 1u);
    EXPECT_EQ(m_outcomes[0].m_kind, OutcomeKind::verified);
    EXPECT_EQ(m_outcomes[0].m_strText, OperationTexts::kDoneVerified);
    EXPECT_TRUE(m_outcomes[0].m_differences.empty());
    RequestList expected = PresetWrite(2, 16, 60 * 128);
    RequestList readBack = PresetRead(2);
    readBack.pop_back(); // transfer mode stays on for the sample pages
    Append(expected, readBack);
    Append(expected, PageTransfers(PresetArea(2), SamplePageCount(2), false));
    expected.push_back("W 0F05=0000");
    EXPECT_EQ(Log(), expected);
}

} // namespace
