// The operation sequencer against the virtual generator in-process: the requests of every
// operation in order, the status line, retries on the virtual clock, CRC re-reads, the start-up
// row, and what happens when something goes wrong.
#include "device/operation_texts.h"
#include "device/sequencer_fixture.h"
#include "device/transfer_request.h"
#include "files/control_values.h"
#include "files/definition_file.h"
#include "files/export_file.h"
#include "files/memory_source.h"

#include <algorithm>

namespace {

constexpr int kFrequency60 = 60 * 128; // 0x1E00

TEST_F(SequencerTest, StartUpReadsCalibrationThenStatusThenTheReportedPreset)
{
    CalibrationTable stored;
    stored.m_nOffset[3] = -12;
    stored.m_fAmplitude[1][0] = 1.25;
    StoreCalibration(stored);
    StorePreset(3, DistinctWaveform(1));
    SetGeneratorRegister(kRegSelectedPreset, 2);

    ASSERT_TRUE(Sequencer().StartUpRead(m_def));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kReadingPresetSelection);
    EXPECT_FALSE(m_host.m_bControlsEnabled);
    ASSERT_TRUE(TickUntilIdle());

    RequestList expected = CalibrationRead();
    expected.push_back("R 0F00 x6");
    Append(expected, PresetRead(3));
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(m_def.m_nPreset, 3);
    ExpectSameWaveform(m_def, DistinctWaveform(1));
    EXPECT_EQ(m_cal, stored);
    EXPECT_FALSE(Sequencer().CalibrationUnread());
    // The status keeps its start text, dots added, until the preset has been read.
    std::vector<std::string> statuses = m_host.m_arStatuses;
    EXPECT_EQ(statuses.back(), OperationTexts::kDone);
    statuses.pop_back();
    for (const std::string& strStatus : statuses)
        EXPECT_EQ(strStatus.rfind(OperationTexts::kReadingPresetSelection, 0), 0u) << strStatus;
    // Busy from the first request to the last, also between them; idle with "Done".
    std::vector<StatusKind> kinds = m_host.m_arStatusKinds;
    EXPECT_EQ(kinds.back(), StatusKind::idle);
    kinds.pop_back();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), StatusKind::busy),
              static_cast<std::ptrdiff_t>(kinds.size()));
    EXPECT_EQ(m_host.m_nDisables, 1);
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    EXPECT_EQ(m_host.m_nListFills, 1);
}

struct StatusCase
{
    std::uint16_t m_wRegister; // what 0x0F03 holds
    int m_nPreset;             // what the definition then selects
    int m_nArea;               // whose block is read
};

class StatusRead : public SequencerTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(StatusRead, AdoptsTheGeneratorsPresetAndReadsItsBlock)
{
    ReadCalibrationFirst();
    SetGeneratorRegister(kRegSelectedPreset, GetParam().m_wRegister);
    ASSERT_TRUE(Sequencer().StartUpRead(m_def));
    ASSERT_TRUE(TickUntilIdle());
    RequestList expected = {"R 0F00 x6"};
    Append(expected, PresetRead(GetParam().m_nArea));
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(m_def.m_nPreset, GetParam().m_nPreset);
}

INSTANTIATE_TEST_SUITE_P(Registers, StatusRead,
                         ::testing::Values(StatusCase{7, 0, 8}, StatusCase{0xFFFF, 0, 8},
                                           StatusCase{0, 1, 1}, StatusCase{6, 7, 7}),
                         [](const auto& info) {
                             return "Register" + std::to_string(info.param.m_wRegister);
                         });

TEST_F(SequencerTest, WritingPresetTwoSendsItsFramesWithADotPerPage)
{
    ReadCalibrationFirst();
    m_def = DistinctWaveform(2);
    m_def.m_nPreset = 2;
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    EXPECT_FALSE(Sequencer().StartTrigger(m_def)); // one operation at a time
    ASSERT_TRUE(TickUntilIdle());

    EXPECT_EQ(Log(), PresetWrite(2, 16, 50 * 128 + 128));
    // "Sending waveform data", then fifteen dots for the samples and sixteen for the block.
    const std::string strStart = OperationTexts::kSendingWaveformData;
    ASSERT_EQ(m_host.m_arStatuses.size(), 33u);
    for (std::size_t nDots = 0; nDots <= 31; ++nDots)
        EXPECT_EQ(m_host.m_arStatuses[nDots], strStart + std::string(nDots, '.'));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
    EXPECT_EQ(m_host.m_arProgress.back(), std::make_pair(33, 33));
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    ExpectSameWaveform(StoredPreset(2), m_def);
}

struct AreaCase
{
    int m_nPreset;
    int m_nArea;
    int m_nSamplePages;
};

class PresetAreas : public SequencerTest, public ::testing::WithParamInterface<AreaCase>
{
};

TEST_P(PresetAreas, WriteStoresTheSamplesAndBlockInThePresetsAreas)
{
    ReadCalibrationFirst();
    m_def.m_nPreset = GetParam().m_nPreset;
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(Log(), PresetWrite(GetParam().m_nArea, GetParam().m_nSamplePages, kFrequency60));
    BlockBuffer samples = LoadBlock(GetParam().m_nArea, GetParam().m_nSamplePages);
    CRecordingHost reference(m_def, m_cal);
    reference.RecomputeWaveforms();
    const auto& expected = reference.Samples().Words();
    const std::size_t nWords = SentWordCount(GetParam().m_nPreset);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + nWords, samples.begin()));
    EXPECT_EQ(WithModel([](CDeviceModel& model) { return model.Register(kRegSelectedPreset); }),
              GetParam().m_nArea - 1);
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetAreas,
                         ::testing::Values(AreaCase{0, 8, 16}, AreaCase{3, 3, 16},
                                           AreaCase{7, 7, 128}),
                         [](const auto& info) {
                             return "Preset" + std::to_string(info.param.m_nPreset);
                         });

TEST_F(SequencerTest, WriteAfterChoosingAnotherPortReadsTheCalibrationFirst)
{
    ReadCalibrationFirst();
    CalibrationTable stored;
    stored.m_nOffset[0] = 40;
    stored.m_fPhase[4][0] = 1.5;
    StoreCalibration(stored);
    Link().SetPort(PortId::FromName("another"));
    m_def.m_nPreset = 4;

    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kReadingCalibration);
    ASSERT_TRUE(TickUntilIdle());

    RequestList expected = CalibrationRead();
    Append(expected, PresetWrite(4, 16, kFrequency60));
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(m_cal, stored);
    // The samples sent were computed with the generator's calibration.
    CRecordingHost reference(m_def, m_cal);
    reference.RecomputeWaveforms();
    BlockBuffer samples = LoadBlock(4, 16);
    EXPECT_TRUE(
        std::equal(samples.begin(), samples.begin() + 2048, reference.Samples().Words().begin()));
}

class UnansweredRequest : public SequencerTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(UnansweredRequest, IsSentFiveTimesASecondApartThenFails)
{
    const bool bRead = GetParam();
    ReadCalibrationFirst();
    SetFaults([](FaultPlan& plan) { plan.m_dropReply.m_nEvery = 1; });
    ASSERT_TRUE(bRead ? Sequencer().StartReadStatus() : Sequencer().StartTrigger(m_def));
    ASSERT_TRUE(TickUntilIdle());

    const std::vector<LoggedRequest> requests = m_generator.RequestLog();
    ASSERT_EQ(requests.size(), 5u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].m_abyPdu, requests[0].m_abyPdu);
        if (i > 0) {
            const auto nGapUs = requests[i].m_nTimeUs - requests[i - 1].m_nTimeUs;
            EXPECT_GT(nGapUs, 1000000u);
            EXPECT_LE(nGapUs, 1003000u);
        }
    }
    EXPECT_EQ(requests[0].Describe(), bRead ? "R 0F00 x6" : "W 0F02=0001");
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kRequestFailed);
    EXPECT_TRUE(m_host.m_bControlsEnabled);
}

INSTANTIATE_TEST_SUITE_P(ReadAndWrite, UnansweredRequest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Read" : "Write"; });

TEST_F(SequencerTest, AResentPageCarriesTheSameWordsAndTheTransferGoesOn)
{
    ReadCalibrationFirst();
    m_def.m_nPreset = 2;
    // Requests 1..3 set the mode, area and frequency, 4 the first page, 5 its words.
    SetFaults([this](FaultPlan& plan) { plan.m_dropReply.m_setNumbers = {m_nRequestBase + 5}; });
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    ASSERT_TRUE(TickUntilIdle());

    const std::vector<LoggedRequest> requests = m_generator.RequestLog();
    ASSERT_GT(requests.size(), 6u);
    EXPECT_EQ(requests[4].Describe(), "W 1000 x128");
    EXPECT_EQ(requests[5].m_abyPdu, requests[4].m_abyPdu);
    RequestList expected = PresetWrite(2, 16, kFrequency60);
    expected.insert(expected.begin() + 5, "W 1000 x128");
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
}

struct TriggerCase
{
    int m_nPreset;
    int m_nCycles;
    std::string m_strRequest;
};

class TriggerValue : public SequencerTest, public ::testing::WithParamInterface<TriggerCase>
{
};

TEST_P(TriggerValue, PresetsSixAndSevenAlwaysRunSixteenCycles)
{
    m_def.m_nPreset = GetParam().m_nPreset;
    m_def.m_nTransientCycles = GetParam().m_nCycles;
    ASSERT_TRUE(Sequencer().StartTrigger(m_def));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kWritingTransientData);
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(Log(), RequestList{GetParam().m_strRequest});
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, TriggerValue,
    ::testing::Values(TriggerCase{2, 5, "W 0F02=0005"}, TriggerCase{6, 5, "W 0F02=0010"},
                      TriggerCase{7, 70000, "W 0F02=0010"}, TriggerCase{-1, 3, "W 0F02=0003"},
                      TriggerCase{0, 0, "W 0F02=0000"}),
    [](const auto& info) {
        const int nPreset = info.param.m_nPreset;
        return (nPreset < 0 ? "NoPreset" : "Preset" + std::to_string(nPreset)) + "Cycles" +
               std::to_string(info.param.m_nCycles);
    });

TEST_F(SequencerTest, SetWritesTheFrequencyTimes128)
{
    m_def.m_fFrequency = 50.5;
    ASSERT_TRUE(Sequencer().StartSetFrequency(m_def.m_fFrequency));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kSettingFrequency);
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(Log(), RequestList{"W 0F00=1940"});
    // A register write brings nothing back for the editor: its views are the caller's.
    ASSERT_EQ(m_host.m_arOutcomes.size(), 1u);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_pRead, nullptr);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_pCalibration, nullptr);
}

struct CrcCase
{
    bool m_bCalibration; // the calibration block, else preset 3's block
    int m_nBadReads;     // reads of the CRC word that come back wrong
    int m_nBlockReads;
    int m_nMessages; // "CRC Error" shown
};

class CrcCheck : public SequencerTest, public ::testing::WithParamInterface<CrcCase>
{
};

TEST_P(CrcCheck, OneMismatchIsReadAgainSilentlyTheSecondIsShown)
{
    const CrcCase& c = GetParam();
    ReadCalibrationFirst();
    CalibrationTable storedCal;
    storedCal.m_nOffset[5] = 9;
    StoreCalibration(storedCal);
    StorePreset(3, DistinctWaveform(3));
    SetFaults([&](FaultPlan& plan) {
        plan.m_nCorruptCrcArea = c.m_bCalibration ? kCalibrationArea : 16 + 3;
        plan.m_nCorruptCrcReads = c.m_nBadReads;
    });
    if (c.m_bCalibration) {
        Sequencer().StartCalibrate();
    } else {
        m_def.m_nPreset = 3;
        ASSERT_TRUE(Sequencer().StartSelectPreset(m_def));
    }
    ASSERT_TRUE(TickUntilIdle());

    RequestList expected;
    for (int i = 0; i < c.m_nBlockReads; ++i) {
        if (c.m_bCalibration) {
            Append(expected, CalibrationRead());
        } else {
            RequestList read = PresetRead(3);
            read.pop_back(); // the re-read starts before the transfer mode is left
            Append(expected, read);
        }
    }
    if (!c.m_bCalibration)
        expected.push_back("W 0F05=0000");
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(std::count(m_host.m_arMessages.begin(), m_host.m_arMessages.end(),
                         OperationTexts::kCrcError),
              c.m_nMessages);
    EXPECT_EQ(m_host.m_arMessages.size(), static_cast<std::size_t>(c.m_nMessages));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
    // The decoded values stay whatever the check found.
    if (c.m_bCalibration)
        EXPECT_EQ(m_cal, storedCal);
    else
        ExpectSameWaveform(m_def, DistinctWaveform(3));
}

INSTANTIATE_TEST_SUITE_P(Blocks, CrcCheck,
                         ::testing::Values(CrcCase{false, 0, 1, 0}, CrcCase{false, 1, 2, 0},
                                           CrcCase{false, 2, 2, 1}, CrcCase{true, 1, 2, 0},
                                           CrcCase{true, 2, 2, 1}),
                         [](const auto& info) {
                             return (info.param.m_bCalibration ? "Calibration" : "Preset") +
                                    std::string("BadReads") +
                                    std::to_string(info.param.m_nBadReads);
                         });

TEST_F(SequencerTest, WriteThenSelectGivesTheDefinitionBack)
{
    ReadCalibrationFirst();
    const WaveformDefinition written = DistinctWaveform(4);
    m_def = written;
    m_def.m_fTransientV1NAngle = 33;
    m_def.m_nPreset = 5;
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    ASSERT_TRUE(TickUntilIdle());

    ResetDefinition(m_def);
    m_def.m_nPreset = 5;
    ASSERT_TRUE(Sequencer().StartSelectPreset(m_def));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kSelectingPreset);
    ASSERT_TRUE(TickUntilIdle());
    WaveformDefinition expected = written;
    expected.m_fTransientV1NAngle = 33;
    ExpectSameWaveform(m_def, expected);
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
}

TEST_F(SequencerTest, TheNoneButtonSaysItDisablesTheSelection)
{
    ReadCalibrationFirst();
    m_def.m_nPreset = 0;
    ASSERT_TRUE(Sequencer().StartSelectNone(m_def));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDisablingPreset);
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(Log(), PresetRead(8));
}

// Calibrate (F4's release, which the dialog watches) and the calibration dialog: the read, the
// dialog, OK, and the write of the edited table.
TEST_F(SequencerTest, CalibrateReadsOpensTheDialogAndWritesWhatItReturns)
{
    m_host.m_fnCalibrationDialog = [this] {
        m_cal.m_nOffset[2] = 17;
        m_cal.m_fAmplitude[6][3] = 0.875;
        EXPECT_TRUE(Sequencer().StartWriteCalibration(m_cal));
    };
    Sequencer().StartCalibrate();
    EXPECT_EQ(Sequencer().Operation(), DeviceOp::readCalibration);
    ASSERT_TRUE(TickUntilIdle());

    RequestList expected = CalibrationRead();
    Append(expected, {"W 0F05=0001", "W 0F01=001F"});
    Append(expected, PageTransfers(kCalibrationArea, kCalibrationBlockPages, true));
    expected.push_back("W 0F05=0000");
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(m_host.m_nCalibrationDialogs, 1);
    CalibrationTable stored;
    DecodeCalibrationBlock(LoadBlock(kCalibrationArea, kCalibrationBlockPages), stored);
    EXPECT_EQ(stored, m_cal);
    EXPECT_EQ(stored.m_nOffset[2], 17);
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
}

// Negative factors and corrections survive any number of reads and writes unchanged.
TEST_F(SequencerTest, CalibrationReadWriteReadGivesTheSameTable)
{
    CalibrationTable stored;
    stored.m_nOffset[5] = -40;
    stored.m_fPhase[1][0] = -12.345;
    stored.m_fPhase[6][9] = -0.002;
    stored.m_fAmplitude[3][2] = -0.5;
    stored.m_fPhase[0][63] = 7.125;
    StoreCalibration(stored);
    const BlockBuffer storedWords = LoadBlock(kCalibrationArea, kCalibrationBlockPages);
    ReadCalibrationFirst();
    EXPECT_EQ(m_cal, stored);
    const CalibrationTable first = m_cal;

    for (int nRound = 0; nRound < 2; ++nRound) {
        ASSERT_TRUE(Sequencer().StartWriteCalibration(m_cal));
        ASSERT_TRUE(TickUntilIdle());
        m_cal = CalibrationTable();
        ReadCalibrationFirst();
        EXPECT_EQ(m_cal, first) << "round " << nRound;
        EXPECT_EQ(LoadBlock(kCalibrationArea, kCalibrationBlockPages), storedWords);
    }
}

// After a calibration write that failed nobody knows what the generator holds (the old table,
// the new one or pages of each): it is read again before the next write needs it, and Write
// Waveforms and Import then work out their samples with the same table, the generator's.
TEST_F(SequencerTest, AFailedCalibrationWriteIsReadAgainAndWriteAndImportUseOneTable)
{
    CalibrationTable held;
    held.m_nOffset[0] = 300;
    held.m_fAmplitude[0][0] = 0.5;
    StoreCalibration(held);
    ReadCalibrationFirst();
    CalibrationTable edited = held;
    edited.m_nOffset[0] = -700;
    edited.m_fAmplitude[0][0] = 0.25;

    SetFaults([](FaultPlan& plan) { plan.m_dropReply.m_nEvery = 1; });
    ASSERT_TRUE(Sequencer().StartWriteCalibration(edited));
    ASSERT_TRUE(TickUntilIdle());
    ASSERT_EQ(m_host.m_arOutcomes.back().m_kind, OutcomeKind::requestFailed);
    EXPECT_TRUE(Sequencer().CalibrationUnread());
    m_generator.SetFaults(FaultPlan());
    m_generator.ClearLog();

    WaveformDefinition def = DistinctWaveform(4);
    def.m_nPreset = 2;
    ReadBackThroughControls(def);
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(def));
    ASSERT_TRUE(TickUntilIdle());
    ASSERT_EQ(m_host.m_arOutcomes.back().m_kind, OutcomeKind::done);
    const RequestList calibrationRead = CalibrationRead();
    RequestList written = Log();
    ASSERT_GE(written.size(), calibrationRead.size());
    EXPECT_EQ(RequestList(written.begin(),
                          written.begin() + static_cast<std::ptrdiff_t>(calibrationRead.size())),
              calibrationRead)
        << "read again first";
    const std::vector<std::uint16_t> arWriteSamples = MakePresetWriteRequest(def, held).m_arSamples;
    ASSERT_NE(arWriteSamples, MakePresetWriteRequest(def, edited).m_arSamples)
        << "the test tells the tables apart";
    BlockBuffer stored = LoadBlock(PresetArea(2), SamplePageCount(2));
    EXPECT_TRUE(std::equal(arWriteSamples.begin(), arWriteSamples.end(), stored.begin()));

    std::vector<WaveformDefinition> arSections;
    std::u16string text;
    for (int nPreset = 1; nPreset <= 7; ++nPreset) {
        arSections.push_back(DistinctWaveform(20 + nPreset));
        AppendExportSection(text, nPreset, arSections.back());
    }
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    CMemorySource source(bytes);
    CLineList lines;
    ASSERT_EQ(ReadDefinitionText(source, lines), frOk);
    m_generator.ClearLog();
    ASSERT_TRUE(Sequencer().StartImport(std::move(lines), m_def));
    ASSERT_TRUE(TickUntilIdle());
    ASSERT_EQ(m_host.m_arOutcomes.back().m_kind, OutcomeKind::done);
    const RequestList imported = Log();
    EXPECT_EQ(std::search(imported.begin(), imported.end(), calibrationRead.begin(),
                          calibrationRead.end()),
              imported.end())
        << "known since the write: not read again";
    WaveformDefinition section = arSections[0];
    section.m_nPreset = 1;
    ReadBackThroughControls(section);
    const std::vector<std::uint16_t> arImportSamples =
        MakePresetWriteRequest(section, held).m_arSamples;
    stored = LoadBlock(PresetArea(1), SamplePageCount(1));
    EXPECT_TRUE(std::equal(arImportSamples.begin(), arImportSamples.end(), stored.begin()));
}

TEST_F(SequencerTest, CalibrateDuringABlockWriteWaitsUntilTheWriteHasEnded)
{
    ReadCalibrationFirst();
    m_def.m_nPreset = 2;
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    ASSERT_TRUE(TickUntil([this] { return Log().size() >= 12; }));
    Sequencer().StartCalibrate(); // F4 released, or the hidden button
    Sequencer().Tick();
    EXPECT_TRUE(Sequencer().IsCalibrateDeferred());
    EXPECT_EQ(Sequencer().Operation(), DeviceOp::writePreset);
    ASSERT_TRUE(TickUntil([this] { return m_host.m_nCalibrationDialogs == 1; }));

    RequestList expected = PresetWrite(2, 16, kFrequency60);
    Append(expected, CalibrationRead());
    EXPECT_EQ(Log(), expected);
    EXPECT_FALSE(Sequencer().IsBusy());
}

// The dialog runs inside a step; a calibration read asked for while it is open (F4 released
// while its event loop runs) is deferred.
TEST_F(SequencerTest, CalibrateAskedWhileTheCalibrationDialogIsOpenRereadsOnlyAfterCancel)
{
    for (const bool bOk : {false, true}) {
        m_host.m_nCalibrationDialogs = 0;
        m_host.m_fnCalibrationDialog = [this, bOk] {
            if (m_host.m_nCalibrationDialogs > 1)
                return;
            Sequencer().StartCalibrate();
            Sequencer().Tick();
            EXPECT_TRUE(Sequencer().IsCalibrateDeferred());
            if (bOk) {
                EXPECT_TRUE(Sequencer().StartWriteCalibration(m_cal));
            }
        };
        m_generator.ClearLog();
        Sequencer().StartCalibrate();
        ASSERT_TRUE(TickUntilIdle()) << bOk;

        RequestList expected = CalibrationRead();
        if (bOk) {
            Append(expected, {"W 0F05=0001", "W 0F01=001F"});
            Append(expected, PageTransfers(kCalibrationArea, kCalibrationBlockPages, true));
            expected.push_back("W 0F05=0000");
        } else {
            Append(expected, CalibrationRead());
        }
        EXPECT_EQ(Log(), expected) << bOk;
        EXPECT_EQ(m_host.m_nCalibrationDialogs, bOk ? 1 : 2) << bOk;
        EXPECT_FALSE(Sequencer().IsCalibrateDeferred()) << bOk;
    }
}

TEST_F(SequencerTest, NoPresetChosenRefusesWithoutSending)
{
    m_def.m_nPreset = -1;
    EXPECT_FALSE(Sequencer().StartWriteWaveforms(m_def));
    EXPECT_FALSE(Sequencer().StartSelectPreset(m_def));
    EXPECT_EQ(m_host.m_arMessages, (std::vector<std::string>{OperationTexts::kChoosePresetFirst,
                                                             OperationTexts::kChoosePresetFirst}));
    EXPECT_EQ(m_host.m_nDisables, 0);
    EXPECT_FALSE(Sequencer().IsBusy());
    EXPECT_TRUE(Log().empty());
}

struct UnfitCase
{
    const char* m_szName;
    std::function<void(WaveformDefinition&)> m_fnChange;
    std::function<bool(const WaveformDefinition&, COperationSequencer&)> m_fnStart;
    const char* m_szNamed; // in the message
};

class UnfitValues : public SequencerTest, public ::testing::WithParamInterface<UnfitCase>
{
};

TEST_P(UnfitValues, AreRefusedBeforeAnythingIsSentNamingTheFields)
{
    m_def.m_nPreset = 2;
    GetParam().m_fnChange(m_def);
    EXPECT_FALSE(GetParam().m_fnStart(m_def, Sequencer()));
    ASSERT_EQ(m_host.m_arMessages.size(), 1u);
    const std::string& strMessage = m_host.m_arMessages[0];
    EXPECT_EQ(strMessage.rfind(OperationTexts::kValuesDoNotFit, 0), 0u) << strMessage;
    EXPECT_NE(strMessage.find(GetParam().m_szNamed), std::string::npos) << strMessage;
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(Sequencer().IsBusy());
    EXPECT_EQ(m_host.m_nDisables, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, UnfitValues,
    ::testing::Values(UnfitCase{"Frequency512", [](WaveformDefinition& d) { d.m_fFrequency = 512; },
                                [](const WaveformDefinition& d, COperationSequencer& s) {
                                    return s.StartWriteWaveforms(d);
                                },
                                "Frequency 512 Hz is above the highest the generator holds, "
                                "511.99 Hz."},
                      UnfitCase{"Phase360",
                                [](WaveformDefinition& d) { d.m_fNormalPhase[2][0] = 360; },
                                [](const WaveformDefinition& d, COperationSequencer& s) {
                                    return s.StartWriteWaveforms(d);
                                },
                                "Normal V3 Fundamental phase 360\u00B0 is above the highest"},
                      UnfitCase{"SetFrequency", [](WaveformDefinition& d) { d.m_fFrequency = 600; },
                                [](const WaveformDefinition& d, COperationSequencer& s) {
                                    return s.StartSetFrequency(d.m_fFrequency);
                                },
                                "Frequency 600 Hz is above"},
                      UnfitCase{"Cycles",
                                [](WaveformDefinition& d) { d.m_nTransientCycles = 70000; },
                                [](const WaveformDefinition& d, COperationSequencer& s) {
                                    return s.StartTrigger(d);
                                },
                                "Transient duration 70000 cycles is above"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(SequencerTest, CalibrationThatDoesNotFitIsNotWritten)
{
    m_cal.m_fPhase[1][1] = 40;
    EXPECT_FALSE(Sequencer().StartWriteCalibration(m_cal));
    ASSERT_EQ(m_host.m_arMessages.size(), 1u);
    EXPECT_NE(m_host.m_arMessages[0].find("Calibration V2 Harmonic 2 phase correction 40\u00B0"),
              std::string::npos);
    EXPECT_TRUE(Log().empty());
}

// A start that is refused ends the operator's action at once, with the message as its text.
struct RefusalCase
{
    const char* m_szName;
    std::function<bool(WaveformDefinition&, COperationSequencer&)> m_fnStart;
    OutcomeKind m_kind;
};

class Refusal : public SequencerTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusal, EndsWithItsOutcome)
{
    m_def.m_nPreset = 2;
    EXPECT_FALSE(GetParam().m_fnStart(m_def, Sequencer()));
    ASSERT_EQ(m_host.m_arOutcomes.size(), 1u);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_kind, GetParam().m_kind);
    ASSERT_EQ(m_host.m_arMessages.size(), 1u);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_strText, m_host.m_arMessages[0]);
    EXPECT_TRUE(Log().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, Refusal,
    ::testing::Values(RefusalCase{"NoPreset",
                                  [](WaveformDefinition& def, COperationSequencer& s) {
                                      def.m_nPreset = -1;
                                      return s.StartSelectPreset(def);
                                  },
                                  OutcomeKind::noPresetChosen},
                      RefusalCase{"Values",
                                  [](WaveformDefinition& def, COperationSequencer& s) {
                                      def.m_fFrequency = 600;
                                      return s.StartSetFrequency(def.m_fFrequency);
                                  },
                                  OutcomeKind::valuesRefused},
                      RefusalCase{"NoTimer",
                                  [](WaveformDefinition& def, COperationSequencer& s) {
                                      s.SetTickAvailable(false);
                                      return s.StartTrigger(def);
                                  },
                                  OutcomeKind::noTimer}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(SequencerTest, WithoutATickNothingStarts)
{
    Sequencer().SetTickAvailable(false);
    EXPECT_FALSE(Sequencer().StartTrigger(m_def));
    EXPECT_EQ(m_host.m_arMessages, std::vector<std::string>{OperationTexts::kNoTimer});
    EXPECT_FALSE(Sequencer().IsBusy());
}

TEST_F(SequencerTest, APortThatCannotBeOpenedEndsTheOperationAtOnce)
{
    Link().SetPort(PortId());
    EXPECT_FALSE(Sequencer().StartTrigger(m_def));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kNoPortChosen);

    m_pTransport->Vanish();
    Link().SetPort(PortId::FromName("/dev/ttyUSB7"));
    m_def.m_nPreset = 1;
    EXPECT_FALSE(Sequencer().StartWriteWaveforms(m_def));
    EXPECT_EQ(m_host.LastStatus(), std::string(OperationTexts::kUnableToOpen) +
                                       "/dev/ttyUSB7: The virtual generator has gone");
    EXPECT_FALSE(Sequencer().IsBusy());
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    EXPECT_TRUE(Log().empty());
}

TEST_F(SequencerTest, APortThatVanishesEndsTheRunningOperation)
{
    ReadCalibrationFirst();
    m_def.m_nPreset = 2;
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    ASSERT_TRUE(TickUntil([this] { return Log().size() >= 10; }));
    m_pTransport->Vanish();
    ASSERT_TRUE(TickUntilIdle(10));
    EXPECT_EQ(m_host.LastStatus(),
              std::string(OperationTexts::kConnectionLost) + "sim: The virtual generator has gone");
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    EXPECT_FALSE(m_pMaster->IsOpen());
}

// Driven by Advance whenever a reply byte is due, on a line paced like the real one: the same
// requests in the same order as with ticks, and no step waits for a tick.
TEST_F(SequencerTest, AdvancingOnArrivalSendsTheSameFramesAtTheSpeedOfTheLine)
{
    ReadCalibrationFirst();
    SetFaults([](FaultPlan& plan) { plan.m_nBaudRate = 115200; });
    m_def.m_nPreset = 2;
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    ASSERT_TRUE(TickUntilIdle());
    const std::vector<LoggedRequest> ticked = m_generator.RequestLog();
    m_generator.ClearLog();

    const std::uint64_t nStartUs = m_clock.NowUs();
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    std::uint64_t nBytes = 0;
    for (int i = 0; i < 1000000 && Sequencer().IsBusy(); ++i) {
        Sequencer().Advance();
        std::uint64_t nDueUs = m_generator.NextDueUs();
        m_clock.AdvanceUs(nDueUs == CVirtualGenerator::kNever || nDueUs <= m_clock.NowUs()
                              ? 1
                              : nDueUs - m_clock.NowUs());
    }
    ASSERT_FALSE(Sequencer().IsBusy());
    const std::vector<LoggedRequest> advanced = m_generator.RequestLog();
    ASSERT_EQ(advanced.size(), ticked.size());
    for (std::size_t i = 0; i < advanced.size(); ++i) {
        EXPECT_EQ(advanced[i].m_abyPdu, ticked[i].m_abyPdu) << "request " << i;
        // Request frame ':' + hex + LRC + CR LF, and a function 16 reply of 17 characters.
        nBytes += 2 * advanced[i].m_abyPdu.size() + 5 + 17;
    }
    const double fWireUs = static_cast<double>(nBytes) * 10 * 1e6 / 115200;
    EXPECT_LT(static_cast<double>(m_clock.NowUs() - nStartUs), fWireUs * 1.01);
}

} // namespace
