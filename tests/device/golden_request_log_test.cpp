// Every operation and every fault the virtual generator can inject, replayed on the virtual clock
// and compared byte for byte with a recorded request log in tests/device/golden/<case>.txt: each
// request with its virtual time, a fingerprint of its whole frame and the words of every block
// write (golden_log_format.h), the status texts with their dots, the message boxes and the
// progress, each with the time it was shown. A changed word is named with its page, its index
// and both values. The files pin down what the generator sees, so that a rework of the
// sequencer that changes a frame, its order, a resend or its timing, or a status text fails here.
//
// After a deliberate change of what goes over the line, regenerate the files and review the diff:
//   QUARVEX_UPDATE_GOLDEN=1 build/tests/device/golden_request_log_test
// On an unchanged tree the regenerated files equal the committed ones.
#include "device/firmware_version_read.h"
#include "device/sequencer_fixture.h"
#include "files/definition_file.h"
#include "files/export_file.h"
#include "files/memory_source.h"
#include "golden_log_format.h"
#include "link/modbus_codec.h"

#include <cinttypes>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace {

// A request line and, for a block write, the words it sent (golden_log_format.h): the
// fingerprint covers the whole frame, the words show which of them changed.
std::string RequestLines(const LoggedRequest& request, const std::string& strAt)
{
    char szFingerprint[16];
    std::snprintf(szFingerprint, sizeof szFingerprint, "%08" PRIx32,
                  golden::Fingerprint(request.m_abyPdu));
    std::string strOut = strAt + "  " + request.Describe() + "  " + szFingerprint + "\n";
    if (request.Function() == modbus::kWriteMultipleRegisters && request.Count() > 1)
        strOut += golden::WordLines(golden::SentWords(request.m_abyPdu));
    return strOut;
}

// Virtual time in milliseconds with microseconds, counted from the start of the case.
std::string Milliseconds(std::uint64_t nUs)
{
    char szText[32];
    std::snprintf(szText, sizeof szText, "%10" PRIu64 ".%03" PRIu64 " ms", nUs / 1000, nUs % 1000);
    return szText;
}

class GoldenRun;

struct GoldenCase
{
    const char* m_szName; // also the golden file's name
    bool m_bReadCalibrationFirst;
    std::function<void(GoldenRun&)> m_fnArrange; // state and faults before the start
    std::function<bool(GoldenRun&)> m_fnStart;
};

class GoldenRun : public SequencerTest, public ::testing::WithParamInterface<GoldenCase>
{
public:
    // What the table's cases arrange and start.
    using SequencerTest::m_cal;
    using SequencerTest::m_def;
    using SequencerTest::m_host;
    using SequencerTest::m_pTransport;
    using SequencerTest::SetFaults;
    using SequencerTest::SetGeneratorRegister;
    using SequencerTest::StoreCalibration;
    using SequencerTest::StorePreset;

    COperationSequencer& Sequencer() { return SequencerTest::Sequencer(); }
    CDeviceLink& Link() { return SequencerTest::Link(); }

    // The request that the generator will number nMore after those already sent before the case.
    int Request(int nMore) const { return m_nRequestBase + nMore; }

    void StoreDistinctPresets()
    {
        for (int nPreset = 1; nPreset <= 7; ++nPreset)
            StorePreset(nPreset, DistinctWaveform(nPreset));
    }

    // The lines of an export file with seven distinct presets, for the import.
    static CLineList ImportLines()
    {
        std::u16string text;
        for (int nPreset = 1; nPreset <= 7; ++nPreset)
            AppendExportSection(text, nPreset, DistinctWaveform(10 + nPreset));
        std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
        AppendUtf16Le(bytes, text);
        CMemorySource source(bytes);
        CLineList lines;
        EXPECT_EQ(ReadDefinitionText(source, lines), frOk);
        return lines;
    }

    // The about box's read, with the command-line tool's limit of five attempts.
    bool StartFirmwareRead()
    {
        if (!m_pMaster->OpenAt(kSimPort, 115200))
            return false;
        m_firmwareRead.emplace(*m_pMaster, 5);
        return true;
    }

    // The port goes away (an unplugged adapter) once the generator has seen this many requests
    // of the case; 0 keeps it.
    int m_nVanishAfter = 0;

protected:
    bool IsRunning() const
    {
        if (m_firmwareRead)
            return !m_firmwareRead->IsRead() && !m_firmwareRead->HasFailed();
        return m_pSequencer->IsBusy();
    }

    void TickOnce()
    {
        m_clock.AdvanceMs(1);
        if (m_nVanishAfter > 0 && static_cast<int>(Log().size()) >= m_nVanishAfter)
            m_pTransport->Vanish();
        if (m_firmwareRead) {
            m_pMaster->Poll();
            m_firmwareRead->Step();
        } else {
            m_pSequencer->Tick();
        }
    }

    // Runs the case and writes down what the generator and the operator saw.
    std::string Record()
    {
        if (GetParam().m_bReadCalibrationFirst)
            ReadCalibrationFirst();
        m_host.m_arStatuses.clear();
        m_host.m_arMessages.clear();
        m_host.m_arProgress.clear();
        m_host.m_arOutcomes.clear();
        m_generator.ClearLog();
        if (GetParam().m_fnArrange)
            GetParam().m_fnArrange(*this);
        const std::uint64_t nStartUs = m_clock.NowUs();

        std::ostringstream out;
        Shown shown;
        out << "start " << (GetParam().m_fnStart(*this) ? "accepted" : "refused") << "\n";
        NoteShown(out, shown, 0);
        constexpr int kMaxTicks = 200000; // virtual milliseconds
        int nTicks = 0;
        for (; nTicks < kMaxTicks && IsRunning(); ++nTicks) {
            TickOnce();
            NoteShown(out, shown, m_clock.NowUs() - nStartUs);
        }
        EXPECT_LT(nTicks, kMaxTicks) << "still running after " << kMaxTicks << " ms";
        if (m_firmwareRead)
            out << "firmware " << (m_firmwareRead->IsRead() ? m_firmwareRead->VersionText() : "")
                << (m_firmwareRead->HasFailed() ? "given up" : "") << "\n";
        out << "ended" << Milliseconds(m_clock.NowUs() - nStartUs) << "\n\nrequests\n";
        for (const LoggedRequest& request : m_generator.RequestLog())
            out << RequestLines(request, Milliseconds(request.m_nTimeUs - nStartUs));
        return out.str();
    }

private:
    struct Shown
    {
        std::size_t m_nStatuses = 0;
        std::size_t m_nMessages = 0;
        std::size_t m_nProgress = 0;
    };

    // What the host was shown since the last call, stamped with the virtual time.
    void NoteShown(std::ostringstream& out, Shown& shown, std::uint64_t nAtUs)
    {
        const std::string strAt = Milliseconds(nAtUs);
        for (; shown.m_nStatuses < m_host.m_arStatuses.size(); ++shown.m_nStatuses)
            out << strAt << "  status \"" << m_host.m_arStatuses[shown.m_nStatuses] << "\"\n";
        for (; shown.m_nMessages < m_host.m_arMessages.size(); ++shown.m_nMessages)
            out << strAt << "  message \"" << m_host.m_arMessages[shown.m_nMessages] << "\"\n";
        for (; shown.m_nProgress < m_host.m_arProgress.size(); ++shown.m_nProgress) {
            const auto& [nDone, nTotal] = m_host.m_arProgress[shown.m_nProgress];
            out << strAt << "  progress " << nDone << "/" << nTotal << "\n";
        }
    }

    std::optional<CFirmwareVersionRead> m_firmwareRead;
};

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_P(GoldenRun, RequestLogEqualsTheRecordedOne)
{
    const std::string strActual = Record();
    const std::filesystem::path path =
        std::filesystem::path(QUARVEX_GOLDEN_DIR) / (std::string(GetParam().m_szName) + ".txt");
    const char* szUpdate = std::getenv("QUARVEX_UPDATE_GOLDEN");
    if (szUpdate != nullptr && std::string(szUpdate) == "1") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << strActual;
        ASSERT_EQ(ReadText(path), strActual) << "could not write " << path;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path))
        << path << " is missing; QUARVEX_UPDATE_GOLDEN=1 records it";
    const std::string strExpected = ReadText(path);
    EXPECT_TRUE(strActual == strExpected) << path << " differs:\n"
                                          << golden::LogDifference(strActual, strExpected);
}

bool WritePreset(GoldenRun& run, int nPreset)
{
    run.m_def = DistinctWaveform(nPreset);
    run.m_def.m_nPreset = nPreset;
    return run.Sequencer().StartWriteWaveforms(run.m_def);
}

GoldenCase WritePresetCase(const char* szName, int nPreset)
{
    return {szName, true, nullptr, [nPreset](GoldenRun& run) { return WritePreset(run, nPreset); }};
}

// Preset 2's write with a fault on the nth request: 1..3 set the mode, the area and the
// frequency, 4 the first page, 5 its words.
GoldenCase FaultyWriteCase(const char* szName, const std::function<void(FaultPlan&, int)>& fnFault)
{
    return {szName, true,
            [fnFault](GoldenRun& run) {
                run.SetFaults([&](FaultPlan& plan) { fnFault(plan, run.Request(5)); });
            },
            [](GoldenRun& run) { return WritePreset(run, 2); }};
}

bool SelectPreset(GoldenRun& run, int nPreset)
{
    run.m_def.m_nPreset = nPreset;
    return run.Sequencer().StartSelectPreset(run.m_def);
}

void StoreCalibrationAndPreset3(GoldenRun& run)
{
    CalibrationTable cal;
    cal.m_nOffset[5] = 9;
    cal.m_fAmplitude[1][0] = 1.25;
    run.StoreCalibration(cal);
    run.StorePreset(3, DistinctWaveform(3));
}

GoldenCase CrcCase(const char* szName, bool bCalibration, int nBadReads)
{
    return {szName, true,
            [bCalibration, nBadReads](GoldenRun& run) {
                StoreCalibrationAndPreset3(run);
                run.SetFaults([&](FaultPlan& plan) {
                    plan.m_nCorruptCrcArea = bCalibration ? kCalibrationArea : 16 + 3;
                    plan.m_nCorruptCrcReads = nBadReads;
                });
            },
            [bCalibration](GoldenRun& run) {
                if (!bCalibration)
                    return SelectPreset(run, 3);
                run.Sequencer().StartCalibrate();
                return true;
            }};
}

const GoldenCase kCases[] = {
    WritePresetCase("write_preset_0", 0),
    WritePresetCase("write_preset_1", 1),
    WritePresetCase("write_preset_2", 2),
    WritePresetCase("write_preset_3", 3),
    WritePresetCase("write_preset_4", 4),
    WritePresetCase("write_preset_5", 5),
    WritePresetCase("write_preset_6", 6),
    WritePresetCase("write_preset_7", 7),
    {"write_preset_2_calibration_unread", false, nullptr,
     [](GoldenRun& run) { return WritePreset(run, 2); }},
    {"write_preset_2_verified", true,
     [](GoldenRun& run) { run.Sequencer().SetVerifyAfterWrite(true); },
     [](GoldenRun& run) { return WritePreset(run, 2); }},
    {"trigger", true, [](GoldenRun& run) { run.m_def.m_nTransientCycles = 5; },
     [](GoldenRun& run) { return run.Sequencer().StartTrigger(run.m_def); }},
    {"set_frequency", true, [](GoldenRun& run) { run.m_def.m_fFrequency = 50.5; },
     [](GoldenRun& run) { return run.Sequencer().StartSetFrequency(run.m_def.m_fFrequency); }},
    {"select_preset_3", true, StoreCalibrationAndPreset3,
     [](GoldenRun& run) { return SelectPreset(run, 3); }},
    {"select_none", true, nullptr,
     [](GoldenRun& run) {
         run.m_def.m_nPreset = 0;
         return run.Sequencer().StartSelectNone(run.m_def);
     }},
    {"calibration_read", false, StoreCalibrationAndPreset3,
     [](GoldenRun& run) {
         run.Sequencer().StartCalibrate();
         return true;
     }},
    // The dialog's OK starts the write of the table it edited.
    {"calibration_read_then_write", false,
     [](GoldenRun& run) {
         StoreCalibrationAndPreset3(run);
         run.m_host.m_fnCalibrationDialog = [&run] {
             run.m_cal.m_nOffset[2] = 17;
             run.m_cal.m_fAmplitude[6][3] = 0.875;
             run.Sequencer().StartWriteCalibration(run.m_cal);
         };
     },
     [](GoldenRun& run) {
         run.Sequencer().StartCalibrate();
         return true;
     }},
    {"calibration_write", true, [](GoldenRun& run) { run.m_cal.m_fPhase[1][0] = -12.34; },
     [](GoldenRun& run) { return run.Sequencer().StartWriteCalibration(run.m_cal); }},
    {"firmware_version_read", false, nullptr,
     [](GoldenRun& run) { return run.StartFirmwareRead(); }},
    {"query_status", true, [](GoldenRun& run) { run.SetGeneratorRegister(kRegSelectedPreset, 2); },
     [](GoldenRun& run) { return run.Sequencer().StartReadStatus(); }},
    {"start_up_read", false,
     [](GoldenRun& run) {
         StoreCalibrationAndPreset3(run);
         run.SetGeneratorRegister(kRegSelectedPreset, 2);
     },
     [](GoldenRun& run) { return run.Sequencer().StartUpRead(run.m_def); }},
    {"export_all_seven", true, [](GoldenRun& run) { run.StoreDistinctPresets(); },
     [](GoldenRun& run) { return run.Sequencer().StartExport(run.m_def); }},
    {"import_all_seven", true, nullptr,
     [](GoldenRun& run) {
         return run.Sequencer().StartImport(GoldenRun::ImportLines(), run.m_def);
     }},
    {"import_all_seven_calibration_unread", false, nullptr,
     [](GoldenRun& run) {
         return run.Sequencer().StartImport(GoldenRun::ImportLines(), run.m_def);
     }},

    // Faults of the link.
    {"trigger_unanswered", true,
     [](GoldenRun& run) { run.SetFaults([](FaultPlan& plan) { plan.m_dropReply.m_nEvery = 1; }); },
     [](GoldenRun& run) { return run.Sequencer().StartTrigger(run.m_def); }},
    {"firmware_version_unanswered", false,
     [](GoldenRun& run) { run.SetFaults([](FaultPlan& plan) { plan.m_dropReply.m_nEvery = 1; }); },
     [](GoldenRun& run) { return run.StartFirmwareRead(); }},
    // Dropped four times, answered on the fifth send.
    FaultyWriteCase(
        "write_reply_dropped_four_times",
        [](FaultPlan& plan, int nRequest) {
            plan.m_dropReply.m_setNumbers = {nRequest, nRequest + 1, nRequest + 2, nRequest + 3};
        }),
    FaultyWriteCase(
        "write_reply_dropped_once",
        [](FaultPlan& plan, int nRequest) { plan.m_dropReply.m_setNumbers = {nRequest}; }),
    FaultyWriteCase("write_reply_corrupted",
                    [](FaultPlan& plan, int nRequest) { plan.m_badLrc.m_setNumbers = {nRequest}; }),
    // "Server device busy": the page is sent again once its attempt has timed out (the codes
    // that end the operation at once are exception_reply_test's).
    FaultyWriteCase("write_exception_reply",
                    [](FaultPlan& plan, int nRequest) {
                        plan.m_exception.m_setNumbers = {nRequest};
                        plan.m_byExceptionCode = modbus::kExceptionBusy;
                    }),
    FaultyWriteCase("write_reply_split",
                    [](FaultPlan& plan, int) {
                        plan.m_bSplitBytes = true;
                        plan.m_nSplitGapUs = 700;
                    }),
    FaultyWriteCase("write_garbage_between_frames",
                    [](FaultPlan& plan, int) { plan.m_strGarbage = "\x7f#noise\r\n"; }),
    FaultyWriteCase("write_reply_delayed_lower_case",
                    [](FaultPlan& plan, int) {
                        plan.m_nDelayMs = 30;
                        plan.m_bLowerCase = true;
                    }),
    CrcCase("select_preset_crc_error_once", false, 1),
    CrcCase("select_preset_crc_error_twice", false, 2),
    CrcCase("calibration_read_crc_error_once", true, 1),
    CrcCase("calibration_read_crc_error_twice", true, 2),
    {"export_request_failed", true,
     [](GoldenRun& run) {
         run.StoreDistinctPresets();
         run.SetFaults([&](FaultPlan& plan) { plan.m_dropReply.m_nEvery = 1; });
     },
     [](GoldenRun& run) { return run.Sequencer().StartExport(run.m_def); }},
    {"write_port_unplugged", true, [](GoldenRun& run) { run.m_nVanishAfter = 10; },
     [](GoldenRun& run) { return WritePreset(run, 2); }},
    {"trigger_port_cannot_open", true,
     [](GoldenRun& run) {
         run.m_pTransport->Vanish();
         run.Link().SetPort(PortId::FromName("/dev/ttyUSB7"));
     },
     [](GoldenRun& run) { return run.Sequencer().StartTrigger(run.m_def); }},
};

// How each case ends for the host, with the text it was told. The firmware read is no operation
// of the sequencer and tells nothing.
TEST_P(GoldenRun, EndsWithItsOutcome)
{
    using enum OutcomeKind;
    const std::map<std::string, Outcome> kEnded = {
        {"write_preset_2_verified", {verified, "Done - Verified"}},
        {"calibration_read_crc_error_twice",
         {crcError, "CRC Error: the calibration failed its CRC twice when read back and was taken "
                    "as read"}},
        {"select_preset_crc_error_twice",
         {crcError, "CRC Error: preset 3 failed its CRC twice when read back and was taken as "
                    "read"}},
        {"trigger_unanswered", {requestFailed, "Request failed"}},
        {"export_request_failed", {requestFailed, "Request failed"}},
        {"write_port_unplugged",
         {connectionLost, "Connection lost on sim: The virtual generator has gone"}},
        {"trigger_port_cannot_open",
         {portUnavailable, "Unable to open /dev/ttyUSB7: The virtual generator has gone"}}};
    Record();
    const std::string strName = GetParam().m_szName;
    if (strName.rfind("firmware_version", 0) == 0) {
        EXPECT_TRUE(m_host.m_arOutcomes.empty());
        return;
    }
    const auto it = kEnded.find(strName);
    const Outcome expected = it != kEnded.end() ? it->second : Outcome{done, "Done"};
    // A calibration read for the dialog ends before the write that the dialog's OK starts.
    const std::size_t nEnds = strName == "calibration_read_then_write" ? 2 : 1;
    ASSERT_EQ(m_host.m_arOutcomes.size(), nEnds);
    EXPECT_EQ(m_host.m_arOutcomes.back().m_kind, expected.m_kind);
    EXPECT_EQ(m_host.m_arOutcomes.back().m_strText, expected.m_strText);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.m_szName); });

} // namespace
