// Export and import of all seven presets through the sequencer and the virtual generator: the
// file they leave, the presets they write, and how they end when something fails.
#include "device/operation_texts.h"
#include "device/sequencer_fixture.h"
#include "files/definition_file.h"
#include "files/export_file.h"

#include <algorithm>
#include <fstream>

namespace {

class BatchTest : public SequencerTest
{
protected:
    void StoreDistinctPresets(int nFirstSeed)
    {
        for (int nPreset = 1; nPreset <= 7; ++nPreset)
            StorePreset(nPreset, DistinctWaveform(nFirstSeed + nPreset));
    }

    void ErasePresets()
    {
        BlockBuffer erased;
        FillAbsent(erased);
        for (int nPreset = 1; nPreset <= 7; ++nPreset)
            StoreBlock(16 + nPreset, erased, kPresetBlockPages);
    }

    // An export file of the given definitions as sections 1, 2, ...
    std::filesystem::path WriteExportFile(const std::string& strName,
                                          const std::vector<WaveformDefinition>& arDefs)
    {
        std::u16string text;
        for (std::size_t i = 0; i < arDefs.size(); ++i)
            AppendExportSection(text, static_cast<int>(i) + 1, arDefs[i]);
        std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
        AppendUtf16Le(bytes, text);
        std::filesystem::path path = Folder() / strName;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The progress reported over a whole export or import: one total, never going back, ending
    // full.
    void ExpectOneBarOverTheBatch(int nTotal)
    {
        ASSERT_FALSE(m_host.m_arProgress.empty());
        int nLast = 0;
        for (const auto& [nDone, nOf] : m_host.m_arProgress) {
            EXPECT_EQ(nOf, nTotal);
            EXPECT_GE(nDone, nLast);
            nLast = nDone;
        }
        EXPECT_EQ(m_host.m_arProgress.back(), std::make_pair(nTotal, nTotal));
    }

    // The export's definitions written where its caller would write them.
    void WriteExported(const std::filesystem::path& path)
    {
        ASSERT_FALSE(m_host.m_arOutcomes.empty());
        const std::vector<std::uint8_t> bytes =
            ExportFileBytes(m_host.m_arOutcomes.back().m_arExported);
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    bool Export(const std::filesystem::path& path)
    {
        if (!Sequencer().StartExport(m_def) || !TickUntilIdle())
            return false;
        WriteExported(path);
        return true;
    }

    static CLineList FileLines(const std::filesystem::path& path)
    {
        CLineList lines;
        EXPECT_EQ(ReadDefinitionFile(path, lines), frOk);
        return lines;
    }

    bool Import(const std::filesystem::path& path)
    {
        return Sequencer().StartImport(FileLines(path), m_def) && TickUntilIdle();
    }

    std::vector<std::filesystem::path> FolderContents()
    {
        std::vector<std::filesystem::path> arPaths;
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            arPaths.push_back(entry.path().filename());
        return arPaths;
    }

    // The number of the request that the generator will see after nMore more of them.
    int RequestNumber(int nMore) const
    {
        std::vector<LoggedRequest> requests = m_generator.RequestLog();
        return (requests.empty() ? m_nRequestBase : requests.back().m_nNumber) + nMore;
    }
};

// The UTF-16 text of a file, without its byte-order mark, as 8-bit characters.
std::string Narrow(const std::string& strBytes)
{
    std::string strText;
    for (std::size_t i = 2; i + 1 < strBytes.size(); i += 2)
        strText += strBytes[i];
    return strText;
}

TEST_F(BatchTest, ExportWritesSevenSectionsReadFromTheGenerator)
{
    StoreDistinctPresets(0);
    const std::filesystem::path path = Folder() / "all.inx";
    ASSERT_TRUE(Sequencer().StartExport(m_def));
    EXPECT_EQ(m_host.LastStatus(), "Exporting preset 1 of 7 ");
    ASSERT_TRUE(TickUntilIdle());
    ASSERT_EQ(m_host.m_arOutcomes.back().m_arExported.size(), 7u);
    WriteExported(path);
    // The status names the preset in work, a dot per page; one bar runs over all seven reads.
    for (int nPreset = 1; nPreset <= 7; ++nPreset) {
        const std::string strDots =
            "Exporting preset " + std::to_string(nPreset) + " of 7 " + std::string(16, '.');
        EXPECT_NE(std::find(m_host.m_arStatuses.begin(), m_host.m_arStatuses.end(), strDots),
                  m_host.m_arStatuses.end())
            << strDots;
    }
    ExpectOneBarOverTheBatch(7 * 17);

    RequestList expected;
    for (int nPreset = 1; nPreset <= 7; ++nPreset)
        Append(expected, PresetRead(nPreset));
    EXPECT_EQ(Log(), expected);
    const std::string strBytes = ReadFile(path);
    ASSERT_GE(strBytes.size(), 2u);
    EXPECT_EQ(strBytes.substr(0, 2), "\xFF\xFE");
    const std::string strText = Narrow(strBytes);
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), 14483);
    EXPECT_EQ(strText.rfind("[Waveform1]\r\nm_fV12Angle=111.000000\r\n", 0), 0u);
    std::size_t nAt = 0;
    for (int nPreset = 1; nPreset <= 7; ++nPreset) {
        nAt = strText.find("[Waveform" + std::to_string(nPreset) + "]\r\n", nAt);
        ASSERT_NE(nAt, std::string::npos) << nPreset;
        EXPECT_NE(strText.find("m_nPreset=" + std::to_string(nPreset) + "\r\n", nAt),
                  std::string::npos);
    }
    EXPECT_EQ(Sequencer().Batch(), BatchMode::none);
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
    // The "Done" of each preset read is shown busy: the batch goes on; its outcome gives the
    // controls back.
    EXPECT_EQ(
        std::count(m_host.m_arStatusKinds.begin(), m_host.m_arStatusKinds.end(), StatusKind::idle),
        0);
    ASSERT_EQ(m_host.m_arOutcomes.size(), 1u);
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    EXPECT_EQ(FolderContents(), std::vector<std::filesystem::path>{"all.inx"});
}

TEST_F(BatchTest, ImportingAnExportWritesTheSamePresetsBack)
{
    StoreDistinctPresets(10);
    const std::filesystem::path first = Folder() / "first.inx";
    ASSERT_TRUE(Export(first));
    ErasePresets();

    m_host.m_arStatuses.clear();
    m_host.m_arProgress.clear();
    ASSERT_TRUE(Import(first));
    EXPECT_EQ(Sequencer().Batch(), BatchMode::none);
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
    // Each preset read, then written: 17 pages, then its samples and 17 block pages; the
    // calibration (9 pages) is read before the first write, as the export opened the port.
    ExpectOneBarOverTheBatch(7 * 34 + 6 * 16 + 128 + 9);
    for (const char* szStatus : {"Importing preset 1 of 7 .", "Importing preset 7 of 7 ."})
        EXPECT_NE(std::find(m_host.m_arStatuses.begin(), m_host.m_arStatuses.end(), szStatus),
                  m_host.m_arStatuses.end())
            << szStatus;
    for (int nPreset = 1; nPreset <= 7; ++nPreset) {
        SCOPED_TRACE(nPreset);
        ExpectSameWaveform(StoredPreset(nPreset), DistinctWaveform(10 + nPreset));
    }
    const std::filesystem::path second = Folder() / "second.inx";
    ASSERT_TRUE(Export(second));
    EXPECT_EQ(ReadFile(second), ReadFile(first));
}

// "Verify after write" belongs to the operator's Write Waveforms: an import writes as before.
TEST_F(BatchTest, VerifyAfterWriteLeavesTheWritesOfAnImportAlone)
{
    StoreDistinctPresets(10);
    const std::filesystem::path path = Folder() / "all.inx";
    ASSERT_TRUE(Export(path));
    ASSERT_TRUE(Import(path)); // reads the calibration before its first write
    m_generator.ClearLog();
    ASSERT_TRUE(Import(path));
    const RequestList withoutVerify = Log();
    m_generator.ClearLog();
    Sequencer().SetVerifyAfterWrite(true);
    ASSERT_TRUE(Import(path));
    EXPECT_EQ(Log(), withoutVerify);
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
}

TEST_F(BatchTest, ImportTakesWholeDegreesAndNoTransientV1NAngle)
{
    WaveformDefinition section = DistinctWaveform(1);
    section.m_fV12Angle = 119.6;
    section.m_fTransientVI1Angle = 7.4;
    StorePreset(1, DistinctWaveform(2)); // its transient V1N angle must not survive
    const std::filesystem::path path = WriteExportFile("one.inx", {section});
    ASSERT_TRUE(Import(path));

    WaveformDefinition expected = section;
    expected.m_fV12Angle = 120;
    expected.m_fTransientVI1Angle = 7;
    expected.m_fTransientV1NAngle = 0;
    ExpectSameWaveform(StoredPreset(1), expected);
}

TEST_F(BatchTest, FiveSectionsFillPresetsOneToFiveAndResetTheOthers)
{
    StoreDistinctPresets(20);
    std::vector<WaveformDefinition> arSections;
    for (int i = 1; i <= 5; ++i)
        arSections.push_back(DistinctWaveform(30 + i));
    ASSERT_TRUE(Import(WriteExportFile("five.inx", arSections)));

    for (int nPreset = 1; nPreset <= 5; ++nPreset)
        ExpectSameWaveform(StoredPreset(nPreset), arSections[nPreset - 1]);
    for (int nPreset = 6; nPreset <= 7; ++nPreset)
        ExpectSameWaveform(StoredPreset(nPreset), WaveformDefinition());
    // Each preset was read, then written, the calibration once before the first write.
    RequestList expected = PresetRead(1);
    Append(expected, CalibrationRead());
    for (int nPreset = 1; nPreset <= 7; ++nPreset) {
        if (nPreset > 1)
            Append(expected, PresetRead(nPreset));
        Append(expected, PresetWrite(nPreset, nPreset == 7 ? 128 : 16,
                                     nPreset <= 5 ? static_cast<int>(
                                                        arSections[nPreset - 1].m_fFrequency * 128)
                                                  : 60 * 128));
    }
    EXPECT_EQ(Log(), expected);
}

TEST_F(BatchTest, AFailedRequestEndsTheExportWithNothingToWrite)
{
    StoreDistinctPresets(0);
    // A preset read is 37 requests; the third one's first request goes unanswered five times.
    SetFaults([this](FaultPlan& plan) {
        for (int i = 1; i <= 5; ++i)
            plan.m_dropReply.m_setNumbers.insert(RequestNumber(2 * 37 + i));
    });
    ASSERT_TRUE(Sequencer().StartExport(m_def));
    ASSERT_TRUE(TickUntilIdle());

    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kRequestFailed);
    EXPECT_EQ(Sequencer().Batch(), BatchMode::none);
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    ASSERT_FALSE(m_host.m_arOutcomes.empty());
    EXPECT_EQ(m_host.m_arOutcomes.back().m_kind, OutcomeKind::requestFailed);
    EXPECT_TRUE(m_host.m_arOutcomes.back().m_arExported.empty()) << "no part of an export";
    // Nothing of the export continues after the next operation.
    m_generator.ClearLog();
    m_def.m_nPreset = 2;
    ASSERT_TRUE(Sequencer().StartTrigger(m_def));
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(BatchTest, AFailedImportLeavesNoLinesForTheNextOne)
{
    std::vector<WaveformDefinition> arFirst;
    std::vector<WaveformDefinition> arSecond;
    for (int i = 1; i <= 7; ++i) {
        arFirst.push_back(DistinctWaveform(40 + i));
        arSecond.push_back(DistinctWaveform(50 + i));
    }
    // Preset 1 read (37), calibration (18), preset 1 write (72), preset 2 read (37): the first
    // request of preset 2's write is never answered.
    SetFaults([this](FaultPlan& plan) {
        for (int i = 1; i <= 5; ++i)
            plan.m_dropReply.m_setNumbers.insert(RequestNumber(37 + 18 + 72 + 37 + i));
    });
    ASSERT_TRUE(Import(WriteExportFile("first.inx", arFirst)));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kRequestFailed);
    EXPECT_EQ(Sequencer().Batch(), BatchMode::none);
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    ExpectSameWaveform(StoredPreset(1), arFirst[0]);

    ASSERT_TRUE(Import(WriteExportFile("second.inx", arSecond)));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
    for (int nPreset = 1; nPreset <= 7; ++nPreset)
        ExpectSameWaveform(StoredPreset(nPreset), arSecond[nPreset - 1]);
}

// Every section is checked before the first is written: a refusal leaves every preset as it
// was, so the operator never has to find out which were written.
TEST_F(BatchTest, AnImportSectionThatDoesNotFitIsRefusedBeforeAnythingIsSent)
{
    std::vector<WaveformDefinition> arSections(3, DistinctWaveform(1));
    arSections[1].m_fFrequency = 600;
    EXPECT_FALSE(Sequencer().StartImport(FileLines(WriteExportFile("bad.inx", arSections)), m_def));
    ASSERT_EQ(m_host.m_arMessages.size(), 1u);
    EXPECT_NE(m_host.m_arMessages[0].find("preset 2: Frequency 600 Hz is above"),
              std::string::npos);
    EXPECT_EQ(Sequencer().Batch(), BatchMode::none);
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    EXPECT_TRUE(Log().empty());
    ASSERT_EQ(m_host.m_arOutcomes.size(), 1u);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_kind, OutcomeKind::valuesRefused);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_strText, m_host.m_arMessages[0]);
}

TEST_F(BatchTest, APortThatCannotBeOpenedEndsTheExportWithNothingToWrite)
{
    m_pTransport->Vanish();
    EXPECT_FALSE(Sequencer().StartExport(m_def));
    EXPECT_EQ(m_host.LastStatus().rfind(OperationTexts::kUnableToOpen, 0), 0u);
    EXPECT_EQ(Sequencer().Batch(), BatchMode::none);
    ASSERT_EQ(m_host.m_arOutcomes.size(), 1u);
    EXPECT_EQ(m_host.m_arOutcomes[0].m_kind, OutcomeKind::portUnavailable);
    EXPECT_TRUE(m_host.m_arOutcomes[0].m_arExported.empty());
}

} // namespace
