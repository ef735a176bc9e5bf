// quarvexctl's device commands run as a script would run them, against the virtual generator
// served on a real pseudo-terminal in this process: what they print, what they leave on the
// generator and in files, and their exit status.
#include "device/block_buffer.h"
#include "device/block_crc.h"
#include "device/calibration_block.h"
#include "device/preset_block.h"
#include "device/register_map.h"
#include "files/calibration_file.h"
#include "files/definition_file.h"
#include "files/export_file.h"
#include "sim/pty_server.h"
#include "support/closed_pipe.h"
#include "waveform/waveform_definition.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace {

struct ToolRun
{
    int m_nExitCode = -1;
    QByteArray m_out;
    QByteArray m_err;
};

class QuarvexctlDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        std::string strError;
        ASSERT_TRUE(m_server.Open(strError)) << strError;
        ASSERT_TRUE(m_server.Start());
        m_strPort = QString::fromStdString(m_server.SlavePath());
    }

    void TearDown() override
    {
        if (HasFailure()) {
            // The raw frames of the last run, as its --trace printed them.
            std::cerr << "standard error of the last run:\n"
                      << m_lastErr.right(6000).toStdString() << "\nrequests:\n";
            for (const std::string& strRequest : m_generator.DescribeLog())
                std::cerr << "  " << strRequest << "\n";
        }
        m_server.Close();
    }

    void StartTool(QProcess& process, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No settings of the operator's own: nothing remembered between runs.
        environment.insert("HOME", m_dir.path());
        environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        process.setProcessEnvironment(environment);
        process.start(QUARVEXCTL_PATH, arguments);
    }

    // Runs quarvexctl with --trace, so that a failing test can show the frames.
    ToolRun Run(QStringList arguments, bool bWithPort = true)
    {
        if (bWithPort)
            arguments = QStringList{"--port", m_strPort} + arguments;
        arguments.prepend("--trace");
        QProcess process;
        StartTool(process, arguments);
        ToolRun run;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "quarvexctl did not finish: " << process.errorString().toStdString();
            process.kill();
            process.waitForFinished(5000);
            return run;
        }
        run.m_nExitCode = process.exitCode();
        run.m_out = process.readAllStandardOutput();
        run.m_err = process.readAllStandardError();
        m_lastErr = run.m_err;
        return run;
    }

    std::vector<std::string> Log() const { return m_generator.DescribeLog(); }
    // The log with a request sent again right after itself kept once: on a busy machine a reply
    // can come after the master's time-out, and the request that is sent again may even reach
    // the generator after the next case has cleared the log.
    std::vector<std::string> LogWithoutResends() const
    {
        std::vector<std::string> log = Log();
        log.erase(std::unique(log.begin(), log.end()), log.end());
        return log;
    }

    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    static std::filesystem::path FsPath(const QString& strPath)
    {
        return std::filesystem::path(strPath.toStdString());
    }

    QByteArray ReadFile(const QString& strPath)
    {
        QFile file(strPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    WaveformDefinition LoadFile(const QString& strPath)
    {
        CLineList lines;
        EXPECT_EQ(ReadDefinitionFile(FsPath(strPath), lines), frOk);
        WaveformDefinition def;
        LoadDefinition(def, lines);
        return def;
    }

    void ErasePresets()
    {
        m_generator.WithModel([](CDeviceModel& model) {
            PageWords erased;
            erased.fill(kAbsentWord);
            for (int nArea = 17; nArea <= 23; ++nArea)
                for (int k = 0; k < kPresetBlockPages; ++k)
                    model.SetPage(PageNumber(nArea, k), erased);
        });
    }

    // Changes words of a preset's block straight in the generator's storage, behind the tool's
    // back, with a CRC that matches again. Word by word: decoding and encoding again would
    // move the negative values of the block by its rounding.
    void ChangeStoredWords(int nPreset, const std::vector<std::pair<int, std::uint16_t>>& changes)
    {
        const int nArea = PresetBlockArea(PresetArea(nPreset));
        m_generator.WithModel([&](CDeviceModel& model) {
            BlockBuffer buffer;
            for (int k = 0; k < kPresetBlockPages; ++k) {
                const PageWords words = model.Page(PageNumber(nArea, k));
                std::copy(words.begin(), words.end(), buffer.begin() + kPageWords * k);
            }
            for (const auto& [nWord, wValue] : changes)
                buffer[static_cast<std::size_t>(nWord)] = wValue;
            buffer[kPresetBlockLength - 1] = BlockCrc(buffer.data(), kPresetBlockLength - 1);
            for (int k = 0; k < kPresetBlockPages; ++k) {
                PageWords words;
                std::copy_n(buffer.begin() + kPageWords * k, kPageWords, words.begin());
                model.SetPage(PageNumber(nArea, k), words);
            }
        });
    }

    QTemporaryDir m_dir;
    CVirtualGenerator m_generator;
    CPtyServer m_server{m_generator};
    QString m_strPort;
    QByteArray m_lastErr;
};

// The text of a UTF-16 little-endian file after its byte-order mark.
QString Utf16Text(const QByteArray& bytes)
{
    if (bytes.size() < 2)
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
}

WaveformDefinition OddDefinition()
{
    WaveformDefinition def;
    def.m_fNormalScale[2][4] = 21.5;
    def.m_fTransientPhase[5][1] = 33.25;
    def.m_fV12Angle = 119.6; // the controls show 120
    def.m_fVI3Angle = 4.4;   // and 4
    def.m_fFrequency = 50;
    def.m_nTransientCycles = 9;
    def.m_fSubcycleFrequency = 700;
    return def;
}

TEST_F(QuarvexctlDevice, VersionAndStatusPrintWhatTheGeneratorSays)
{
    const ToolRun version = Run({"version"});
    EXPECT_EQ(version.m_nExitCode, 0) << version.m_err.toStdString();
    EXPECT_EQ(version.m_out, "Firmware version 1.5\n");

    const ToolRun none = Run({"status"});
    EXPECT_EQ(none.m_nExitCode, 0) << none.m_err.toStdString();
    EXPECT_EQ(none.m_out, "Selected preset: None\n");
    EXPECT_EQ(Log(), (std::vector<std::string>{"R 0000 x8", "R 0F00 x6"}));

    m_generator.WithModel([](CDeviceModel& model) { model.SetRegister(kRegSelectedPreset, 6); });
    EXPECT_EQ(Run({"status"}).m_out, "Selected preset: 7 - Inrush\n");
}

TEST_F(QuarvexctlDevice, WriteThenSelectGivesTheFileBackInWholeDegrees)
{
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), OddDefinition()), frOk);
    const ToolRun write = Run({"write", "2", Path("in.ini")});
    ASSERT_EQ(write.m_nExitCode, 0) << write.m_err.toStdString();
    EXPECT_TRUE(write.m_out.isEmpty());
    // The port was just opened: the calibration is read first.
    std::vector<std::string> log = Log();
    ASSERT_GT(log.size(), 20u);
    EXPECT_EQ(log[0], "W 0F04=1F00");
    EXPECT_EQ(log[18], "W 0F05=0001");
    EXPECT_EQ(log[19], "W 0F01=0002");
    EXPECT_EQ(log[20], "W 0F00=1900");
    EXPECT_EQ(log.back(), "W 0F05=0000");

    const ToolRun select = Run({"select", "2", "-o", Path("out.ini")});
    ASSERT_EQ(select.m_nExitCode, 0) << select.m_err.toStdString();
    WaveformDefinition expected = OddDefinition();
    expected.m_fV12Angle = 120;
    expected.m_fVI3Angle = 4;
    const WaveformDefinition got = LoadFile(Path("out.ini"));
    EXPECT_EQ(got.m_fNormalScale, expected.m_fNormalScale);
    EXPECT_EQ(got.m_fTransientPhase, expected.m_fTransientPhase);
    EXPECT_EQ(got.m_fV12Angle, 120);
    EXPECT_EQ(got.m_fVI3Angle, 4);
    EXPECT_EQ(got.m_fFrequency, 50);
    EXPECT_EQ(got.m_nTransientCycles, 9);
    EXPECT_EQ(got.m_fSubcycleFrequency, 700);
    EXPECT_TRUE(Utf16Text(ReadFile(Path("out.ini"))).contains("\r\nm_nPreset=2\r\n"));
}

TEST_F(QuarvexctlDevice, TriggerAndFrequencyWriteTheirRegistersAndTraceTheFrames)
{
    m_generator.WithModel([](CDeviceModel& model) { model.SetRegister(kRegSelectedPreset, 5); });
    const ToolRun six = Run({"trigger", "--cycles", "3"});
    EXPECT_EQ(six.m_nExitCode, 0) << six.m_err.toStdString();
    EXPECT_TRUE(six.m_err.contains("> :01100F02000102001"));
    EXPECT_TRUE(six.m_err.contains("< :01100F020001DD\\r\\n")) << six.m_err.toStdString();
    m_generator.ClearLog();
    EXPECT_EQ(Run({"frequency", "50.5"}).m_nExitCode, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"W 0F00=1940"}));
}

// The transient's length follows the preset the generator has selected, whoever selected it
// and whatever --preset says: presets 6 and 7 always run 16 cycles.
TEST_F(QuarvexctlDevice, TriggerReadsTheSelectedPresetFirst)
{
    const struct
    {
        std::uint16_t m_wSelectedRegister; // preset - 1; 7 None
        QStringList m_arArguments;
        std::string m_strTriggerWrite;
    } cases[] = {
        {7, {"--cycles", "5"}, "W 0F02=0005"},
        {5, {"--cycles", "3"}, "W 0F02=0010"},
        {6, {}, "W 0F02=0010"},
        {1, {"--preset", "7", "--cycles", "3"}, "W 0F02=0003"},
        {0, {"--preset", "6"}, "W 0F02=0001"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.m_arArguments.join(' ').toStdString() + " with register " +
                     std::to_string(item.m_wSelectedRegister));
        m_generator.WithModel([&item](CDeviceModel& model) {
            model.SetRegister(kRegSelectedPreset, item.m_wSelectedRegister);
        });
        m_generator.ClearLog();
        const ToolRun run = Run(QStringList{"trigger"} + item.m_arArguments);
        EXPECT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();
        EXPECT_EQ(LogWithoutResends(),
                  (std::vector<std::string>{"R 0F00 x6", item.m_strTriggerWrite}));
    }
}

TEST_F(QuarvexctlDevice, ExportImportExportGivesTheSameFile)
{
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), OddDefinition()), frOk);
    ASSERT_EQ(Run({"write", "4", Path("in.ini")}).m_nExitCode, 0);
    const ToolRun first = Run({"export", Path("first.inx")});
    ASSERT_EQ(first.m_nExitCode, 0) << first.m_err.toStdString();
    ErasePresets();
    const ToolRun import = Run({"import", Path("first.inx")});
    ASSERT_EQ(import.m_nExitCode, 0) << import.m_err.toStdString();
    ASSERT_EQ(Run({"export", Path("second.inx")}).m_nExitCode, 0);
    const QByteArray bytes = ReadFile(Path("first.inx"));
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(Utf16Text(bytes).count("\r\n"), 14483);
    EXPECT_EQ(ReadFile(Path("second.inx")), bytes);
}

TEST_F(QuarvexctlDevice, CalibrationWriteThenReadGivesTheFileBack)
{
    CalibrationTable cal;
    cal.m_nOffset[1] = -25;
    cal.m_fAmplitude[4][2] = 1.002;
    cal.m_fPhase[7][63] = 1.5;
    std::string strError;
    ASSERT_TRUE(SaveCalibration(FsPath(Path("in.cal")), cal, strError)) << strError;
    const ToolRun write = Run({"calibration", "write", Path("in.cal")});
    ASSERT_EQ(write.m_nExitCode, 0) << write.m_err.toStdString();
    BlockBuffer buffer;
    FillAbsent(buffer);
    m_generator.WithModel([&](CDeviceModel& model) {
        for (int k = 0; k < kCalibrationBlockPages; ++k) {
            const PageWords words = model.Page(PageNumber(kCalibrationArea, k));
            std::copy(words.begin(), words.end(), buffer.begin() + 128 * k);
        }
    });
    CalibrationTable stored;
    EXPECT_FALSE(DecodeCalibrationBlock(buffer, stored).m_bCrcFailed);
    EXPECT_EQ(stored, cal);

    const ToolRun read = Run({"calibration", "read", "-o", Path("out.cal")});
    ASSERT_EQ(read.m_nExitCode, 0) << read.m_err.toStdString();
    CalibrationTable back;
    ASSERT_TRUE(LoadCalibration(FsPath(Path("out.cal")), back, strError)) << strError;
    EXPECT_EQ(back, cal);
    const ToolRun printed = Run({"calibration", "read"});
    EXPECT_EQ(printed.m_nExitCode, 0);
    EXPECT_TRUE(printed.m_out.startsWith("m_nOffset0=0\r\nm_nOffset1=-25\r\n"))
        << printed.m_out.left(60).toStdString();
}

struct ExitCase
{
    QStringList m_arArguments;
    int m_nExitCode;
    QString m_strMessage; // on standard error
};

TEST_F(QuarvexctlDevice, ExitStatusSaysWhatWentWrong)
{
    QFile plain(Path("plain.inx"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("m_fV12Angle=1\r\n");
    plain.close();
    QFile phase(Path("phase.cal"));
    ASSERT_TRUE(phase.open(QIODevice::WriteOnly));
    phase.write("m_fPhase300=40\n");
    phase.close();
    const std::vector<ExitCase> cases = {
        {{"select", "9"}, 2, "usage: quarvexctl"},
        {{"select"}, 2, "missing argument"},
        {{"frequency", "fast"}, 2, "HZ must be a number"},
        {{"frequency", "600"},
         2,
         "Frequency 600 Hz is above the highest the generator holds, 511.99 Hz."},
        {{"frequency", "nan"}, 2, "HZ must be a number"},
        {{"trigger", "--cycles", "70000"}, 2, "Transient duration 70000 cycles is above"},
        {{"trigger", "--cycles", "1.5"}, 2, "--cycles takes a whole number"},
        {{"write", "2", Path("missing.ini")},
         2,
         "write: cannot read " + Path("missing.ini") + ": No such file or directory"},
        {{"import", Path("missing.inx")}, 2, "import: cannot read " + Path("missing.inx") + ": "},
        {{"calibration", "write", Path("missing.cal")},
         2,
         "calibration: cannot read " + Path("missing.cal") + ": "},
        {{"import", Path("plain.inx")}, 2, "Waveform definition file is not a Uncode file."},
        // An output that cannot be written is a failure, not input refused.
        {{"export", Path("no/such/folder.inx")}, 1, "Unable to create the specified file."},
        {{"calibration", "write", "--partial", Path("phase.cal")},
         2,
         "Calibration VN Fundamental phase correction 40\u00B0 is above"},
        {{"calibration", "write", Path("plain.inx")}, 2, "line 1:"},
        {{"calibration", "erase"}, 2, "read or write"},
        {{"--port", "/dev/quarvex-missing", "version"}, 1, "Unable to open /dev/quarvex-missing"},
        {{"--port", "/dev/quarvex-missing", "trigger"}, 1, "Unable to open /dev/quarvex-missing"},
        // COMn outside Windows is /dev/ttyS<n-1>: the message names what was opened.
        {{"--port", "COM200", "version"}, 1, "Unable to open /dev/ttyS199: "},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.m_arArguments.join(' ').toStdString());
        const bool bOwnPort = c.m_arArguments.contains("--port");
        const ToolRun run = Run(c.m_arArguments, !bOwnPort);
        EXPECT_EQ(run.m_nExitCode, c.m_nExitCode);
        EXPECT_TRUE(run.m_err.contains(c.m_strMessage.toUtf8())) << run.m_err.toStdString();
        EXPECT_TRUE(run.m_out.isEmpty());
    }
    EXPECT_TRUE(Log().empty());
    const ToolRun none = Run({"version"}, false);
    EXPECT_EQ(none.m_nExitCode, 2) << "no port given and none found";
    EXPECT_TRUE(none.m_err.contains("no port remembered")) << none.m_err.toStdString();

    // A port the main program remembered that is not there now is named.
    QDir(m_dir.path()).mkpath("config/Tamberlin");
    QFile settings(Path("config/Tamberlin/quarvex.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\nCommPort=-1\nCommPortPath=/dev/quarvex-gone\n");
    settings.close();
    const ToolRun gone = Run({"version"}, false);
    EXPECT_EQ(gone.m_nExitCode, 2);
    EXPECT_TRUE(gone.m_err.contains("the port remembered, /dev/quarvex-gone, is not there"))
        << gone.m_err.toStdString();
}

// What came back is still saved or compared, and the last message says which preset each
// command left selected: reading a preset selects it.
TEST_F(QuarvexctlDevice, ABlockThatFailsItsCrcTwiceExitsWith3AndIsStillSaved)
{
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), OddDefinition()), frOk);
    const struct
    {
        QStringList m_arArguments;
        const char* m_szSelected;
    } kCases[] = {
        {{"select", "3", "-o", Path("three.ini")}, "preset 3"},
        {{"verify", "3", Path("in.ini")}, "preset 3"},
        {{"export", "-"}, "preset 7"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_arArguments.join(' ').toStdString());
        FaultPlan plan;
        plan.m_nCorruptCrcArea = 16 + 3;
        plan.m_nCorruptCrcReads = 2;
        m_generator.SetFaults(plan);
        const ToolRun run = Run(c.m_arArguments);
        EXPECT_EQ(run.m_nExitCode, 3);
        EXPECT_TRUE(run.m_err.contains(QByteArray("CRC Error: preset 3 failed its CRC twice when "
                                                  "read back and was taken as read; ") +
                                       c.m_szSelected + " is selected.\n"))
            << run.m_err.toStdString();
    }
    EXPECT_TRUE(QFile::exists(Path("three.ini")));
}

// An export to standard output that met a CRC error still gives the whole file, as an export
// to a file keeps it.
TEST_F(QuarvexctlDevice, AnExportToStandardOutputWithACrcErrorGivesTheWholeFile)
{
    const ToolRun clean = Run({"export", "-"});
    ASSERT_EQ(clean.m_nExitCode, 0) << clean.m_err.toStdString();
    FaultPlan plan;
    plan.m_nCorruptCrcArea = 16 + 3;
    plan.m_nCorruptCrcReads = 2;
    m_generator.SetFaults(plan);
    const ToolRun run = Run({"export", "-"});
    EXPECT_EQ(run.m_nExitCode, 3);
    EXPECT_EQ(run.m_out.size(), clean.m_out.size());
    EXPECT_TRUE(run.m_out.startsWith("\xff\xfe"));
}

// A write goes on with a calibration that failed its CRC twice: the message says the preset
// was written, so that the operator knows to check it rather than believe nothing happened.
TEST_F(QuarvexctlDevice, ACalibrationThatFailsItsCrcTwiceSaysThePresetWasWrittenWithIt)
{
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), OddDefinition()), frOk);
    FaultPlan plan;
    plan.m_nCorruptCrcArea = kCalibrationArea;
    plan.m_nCorruptCrcReads = 2;
    m_generator.SetFaults(plan);
    const ToolRun run = Run({"write", "2", Path("in.ini")});
    EXPECT_EQ(run.m_nExitCode, 3);
    EXPECT_TRUE(run.m_err.endsWith("CRC Error: the calibration failed its CRC twice when read "
                                   "back and was taken as read; preset 2 was written.\n"))
        << run.m_err.toStdString();
    const std::vector<std::string> log = m_generator.DescribeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "W 0F01=0002"), log.end());
}

// The one device command test that takes real seconds: the About box's read, given up.
TEST_F(QuarvexctlDevice, VersionGivesUpAfterFiveAttempts)
{
    FaultPlan plan;
    plan.m_dropReply.m_nEvery = 1;
    m_generator.SetFaults(plan);
    const ToolRun run = Run({"version"});
    EXPECT_EQ(run.m_nExitCode, 6) << "no reply after five sends";
    EXPECT_TRUE(run.m_err.contains("Request failed")) << run.m_err.toStdString();
    EXPECT_EQ(Log(), std::vector<std::string>(5, "R 0000 x8"));
}

struct StopSignal
{
    int m_nSignal;
    const char* m_szName;
};

class QuarvexctlSignal : public QuarvexctlDevice, public ::testing::WithParamInterface<StopSignal>
{
};

// Ctrl-C, a service manager's SIGTERM and a closed terminal's SIGHUP all stop an export
// between two steps: no temporary file beside the export file, 128 + the signal as status.
TEST_P(QuarvexctlSignal, StopsAnExportWithoutLeavingAFile)
{
    FaultPlan plan;
    plan.m_nDelayMs = 20; // an export of about 5 s, stopped long before its end
    m_generator.SetFaults(plan);
    QDir(m_dir.path()).mkdir("out");
    QProcess process;
    StartTool(process, {"--port", m_strPort, "export", Path("out/all.inx")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QDeadlineTimer deadline(20000);
    while (m_generator.DescribeLog().size() < 40 && !deadline.hasExpired())
        process.waitForFinished(5);
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), GetParam().m_nSignal);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 128 + GetParam().m_nSignal);
    EXPECT_TRUE(process.readAllStandardError().contains("interrupted"));
    EXPECT_TRUE(QDir(Path("out")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // The port was closed: the generator serves the next client at once.
    EXPECT_EQ(Run({"status"}).m_nExitCode, 0);
}

// A write stopped once its first sample page has gone out leaves the preset holding neither
// file: the message names it, so that it is written again before anyone plays it.
TEST_P(QuarvexctlSignal, AnInterruptedWriteNamesThePresetLeftHalfWritten)
{
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), OddDefinition()), frOk);
    FaultPlan plan;
    plan.m_nDelayMs = 20; // a write of preset 7 of several seconds
    m_generator.SetFaults(plan);
    QProcess process;
    StartTool(process, {"--port", m_strPort, "write", "7", Path("in.ini")});
    ASSERT_TRUE(process.waitForStarted(10000));
    const auto pageWritten = [this] {
        for (const std::string& strRequest : m_generator.DescribeLog())
            if (strRequest == "W 1000 x128")
                return true;
        return false;
    };
    QDeadlineTimer deadline(20000);
    while (!pageWritten() && !deadline.hasExpired())
        process.waitForFinished(5);
    ASSERT_TRUE(pageWritten());
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), GetParam().m_nSignal);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 128 + GetParam().m_nSignal);
    EXPECT_TRUE(process.readAllStandardError().contains(
        "quarvexctl write: interrupted: preset 7 is half written; write it again"));
    const std::vector<std::string> log = m_generator.DescribeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "W 0F03=0006"), 0)
        << "stopped before the preset was selected";
}

INSTANTIATE_TEST_SUITE_P(Signals, QuarvexctlSignal,
                         ::testing::Values(StopSignal{SIGINT, "CtrlC"}, StopSignal{SIGTERM, "Term"},
                                           StopSignal{SIGHUP, "HangUp"}),
                         [](const auto& info) { return std::string(info.param.m_szName); });
// Values the preset block keeps only approximately: angles the write takes in whole degrees,
// and negative values, which the block's rounding changes.
WaveformDefinition RoundedDefinition()
{
    WaveformDefinition def = OddDefinition();
    def.m_fNormalPhase[1][3] = -30;
    def.m_fTransientScale[6][0] = -0.024;
    def.m_fV23Angle = -119.5;
    def.m_fNormalScale[0][9] = 12.345;
    return def;
}

// A page register write and a data window read for each of nPages pages of an area.
std::vector<std::string> PageReadRequests(int nArea, int nPages)
{
    std::vector<std::string> requests;
    for (int k = 0; k < nPages; ++k) {
        char szPage[16];
        std::snprintf(szPage, sizeof szPage, "W 0F04=%04X", PageNumber(nArea, k));
        requests.push_back(szPage);
        requests.push_back("R 1000 x128");
    }
    return requests;
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The requests of a preset read: transfer mode, selection, 17 block pages, transfer mode off.
std::vector<std::string> PresetReadRequests(int nPreset)
{
    const int nArea = PresetArea(nPreset);
    return std::vector<std::string>{"W 0F05=0001", "W 0F03=000" + std::to_string(nArea - 1)} +
           PageReadRequests(PresetBlockArea(nArea), kPresetBlockPages) +
           std::vector<std::string>{"W 0F05=0000"};
}

// The requests of verify for one preset: its block as a preset read reads it, the calibration
// when the port was opened just now, then the sample pages a write sends.
std::vector<std::string> VerifyRequests(int nPreset, bool bCalibration)
{
    const int nArea = PresetArea(nPreset);
    return PresetReadRequests(nPreset) +
           (bCalibration ? PageReadRequests(kCalibrationArea, kCalibrationBlockPages)
                         : std::vector<std::string>{}) +
           std::vector<std::string>{"W 0F05=0001"} +
           PageReadRequests(nArea, SamplePageCount(nPreset)) +
           std::vector<std::string>{"W 0F05=0000"};
}

TEST_F(QuarvexctlDevice, VerifyMatchesAPresetJustWrittenAndNamesAFieldChangedBehindItsBack)
{
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), RoundedDefinition()), frOk);
    ASSERT_EQ(Run({"write", "2", Path("in.ini")}).m_nExitCode, 0);
    m_generator.ClearLog();

    const ToolRun same = Run({"verify", "2", Path("in.ini")});
    EXPECT_EQ(same.m_nExitCode, 0) << same.m_err.toStdString();
    EXPECT_EQ(same.m_out, "0 differences\n");
    EXPECT_EQ(Log(), VerifyRequests(2, true))
        << "the block read exactly as select reads it, then the samples";
    m_generator.WithModel([](CDeviceModel& model) {
        EXPECT_EQ(model.Register(kRegSelectedPreset), 1) << "preset 2 is left selected";
    });

    // The V12 angle 125.00 and the phase of VN's sixth slot 7.50, in hundredths.
    ChangeStoredWords(2, {{1024, 12500}, {1038 + 64 * chVN + 5, 750}});
    const ToolRun differ = Run({"verify", "2", Path("in.ini")});
    EXPECT_EQ(differ.m_nExitCode, 4) << differ.m_err.toStdString();
    EXPECT_EQ(differ.m_out, "m_fV12Angle 120.000000 125.000000\n"
                            "m_fNormalPhase305 0.000000 7.500000\n"
                            "2 differences\n");
    const ToolRun json = Run({"verify", "--format", "json", "2", Path("in.ini")});
    EXPECT_EQ(json.m_nExitCode, 4);
    EXPECT_EQ(
        json.m_out,
        "{\n"
        "  \"differences\": [\n"
        "    {\"preset\": 2, \"key\": \"m_fV12Angle\", \"a\": 120.000000, \"b\": 125.000000},\n"
        "    {\"preset\": 2, \"key\": \"m_fNormalPhase305\", \"a\": 0.000000, \"b\": 7.500000}\n"
        "  ],\n"
        "  \"count\": 2,\n"
        "  \"sample_words\": 2048,\n"
        "  \"sample_words_differing\": 0,\n"
        "  \"samples\": [],\n"
        "  \"complete\": true\n"
        "}\n");
    EXPECT_EQ(Run({"verify", "3", Path("in.ini")}).m_nExitCode, 4) << "another preset";
}

TEST_F(QuarvexctlDevice, VerifyAllMatchesAnImportedFileAndGivesThePresetOfEachDifference)
{
    CExportFile file;
    ASSERT_EQ(file.Create(FsPath(Path("all.inx"))), frOk);
    for (int n = 1; n <= kExportPresetCount; ++n) {
        WaveformDefinition def = RoundedDefinition();
        def.m_fNormalScale[0][1] = 10.0 * n;
        ASSERT_EQ(file.WriteSection(n, def), frOk);
    }
    ASSERT_EQ(file.Finish(), frOk);
    const ToolRun import = Run({"import", Path("all.inx")});
    ASSERT_EQ(import.m_nExitCode, 0) << import.m_err.toStdString();
    m_generator.ClearLog();

    const ToolRun same = Run({"verify", "--all", Path("all.inx")});
    EXPECT_EQ(same.m_nExitCode, 0) << same.m_err.toStdString();
    EXPECT_EQ(same.m_out, "0 differences\n");
    std::vector<std::string> reads;
    for (int n = 1; n <= kExportPresetCount; ++n)
        reads = reads + VerifyRequests(n, n == 1);
    EXPECT_EQ(Log(), reads) << "each block read as export reads it, then its samples";

    ChangeStoredWords(5, {{1035, 4}}); // the transient cycles
    const ToolRun differ = Run({"verify", "--all", Path("all.inx")});
    EXPECT_EQ(differ.m_nExitCode, 4) << differ.m_err.toStdString();
    EXPECT_EQ(differ.m_out, "5 m_nTransientCycles 9 4\n1 difference\n");
}

// A section the generator cannot hold is found before the first preset is written: a refusal
// (exit 2) means nothing was sent.
TEST_F(QuarvexctlDevice, AnImportWithASectionTheGeneratorCannotHoldSendsNothing)
{
    CExportFile file;
    ASSERT_EQ(file.Create(FsPath(Path("bad5.inx"))), frOk);
    for (int n = 1; n <= kExportPresetCount; ++n) {
        WaveformDefinition def = RoundedDefinition();
        if (n == 5)
            def.m_fFrequency = 600;
        ASSERT_EQ(file.WriteSection(n, def), frOk);
    }
    ASSERT_EQ(file.Finish(), frOk);
    m_generator.ClearLog();
    const ToolRun run = Run({"import", Path("bad5.inx")});
    EXPECT_EQ(run.m_nExitCode, 2);
    EXPECT_TRUE(run.m_err.contains("preset 5: Frequency 600 Hz")) << run.m_err.toStdString();
    EXPECT_TRUE(Log().empty());
}

// A write of the inrush preset cut off after 48 of its 128 sample pages leaves its block
// matching the new file while the later pages still hold the old file's samples: the block
// alone cannot show it, the samples do.
TEST_F(QuarvexctlDevice, VerifyFindsSamplePagesThatACutOffWriteLeftOld)
{
    // Every channel's fundamental other in both halves, so that every cycle of the sequence
    // plays differently.
    const WaveformDefinition before = OddDefinition();
    WaveformDefinition after = before;
    for (int c = 0; c < kChannelCount; ++c) {
        after.m_fNormalScale[c][0] = 40 + 5 * c;
        after.m_fTransientScale[c][0] = 60 - 5 * c;
    }
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("before.ini")), before), frOk);
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("after.ini")), after), frOk);
    const auto samplePages = [this] {
        std::vector<PageWords> pages;
        m_generator.WithModel([&](CDeviceModel& model) {
            for (int k = 0; k < kInrushSamplePages; ++k)
                pages.push_back(model.Page(PageNumber(7, k)));
        });
        return pages;
    };
    ASSERT_EQ(Run({"write", "7", Path("before.ini")}).m_nExitCode, 0);
    const std::vector<PageWords> oldPages = samplePages();
    ASSERT_EQ(Run({"write", "7", Path("after.ini")}).m_nExitCode, 0);
    const std::vector<PageWords> newPages = samplePages();

    const ToolRun whole = Run({"verify", "7", Path("after.ini")});
    EXPECT_EQ(whole.m_nExitCode, 0) << whole.m_out.toStdString() << whole.m_err.toStdString();
    EXPECT_EQ(whole.m_out, "0 differences\n");

    constexpr int kPagesWritten = 48;
    m_generator.WithModel([&](CDeviceModel& model) {
        for (int k = kPagesWritten; k < kInrushSamplePages; ++k)
            model.SetPage(PageNumber(7, k), oldPages[static_cast<std::size_t>(k)]);
    });
    int nDiffering = 0;
    std::string strFirst;
    for (int k = kPagesWritten; k < kInrushSamplePages; ++k)
        for (int i = 0; i < kPageWords; ++i) {
            const std::uint16_t wNew = newPages[static_cast<std::size_t>(k)][i];
            const std::uint16_t wOld = oldPages[static_cast<std::size_t>(k)][i];
            if (wNew == wOld)
                continue;
            if (nDiffering++ == 0) {
                const int nWord = k * kPageWords + i;
                strFirst = std::string("sample ") + kChannelNames[nWord % 8] + " instant " +
                           std::to_string(nWord / 8) + " " + std::to_string(wNew) + " " +
                           std::to_string(wOld) + "\n";
            }
        }
    ASSERT_GT(nDiffering, 8) << "the two files must play differently after page 48";

    const ToolRun cut = Run({"verify", "7", Path("after.ini")});
    EXPECT_EQ(cut.m_nExitCode, 4) << cut.m_err.toStdString();
    const QString strOut = QString::fromUtf8(cut.m_out);
    EXPECT_TRUE(strOut.startsWith(QString::fromStdString(strFirst)))
        << "no field differs, the first sample word does: " << strOut.toStdString();
    EXPECT_EQ(strOut.count(QRegularExpression("^sample ", QRegularExpression::MultilineOption)), 8)
        << "the first few listed";
    EXPECT_TRUE(strOut.endsWith(QString("preset 7: %1 of its sample words differ, the first 8 "
                                        "listed\n0 differences; %1 of 16384 sample words differ\n")
                                    .arg(nDiffering)))
        << strOut.toStdString();
}

// The count is of the definition's fields; the sample words that follow from them are counted
// apart, in the text and in the JSON, where each listed word is an object of its own.
TEST_F(QuarvexctlDevice, VerifyCountsTheFieldsAndTheSampleWordsApart)
{
    WaveformDefinition other = OddDefinition();
    other.m_fNormalScale[0][0] = 40;
    other.m_fNormalScale[1][0] = 45;
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("held.ini")), OddDefinition()), frOk);
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("other.ini")), other), frOk);
    ASSERT_EQ(Run({"write", "2", Path("held.ini")}).m_nExitCode, 0);

    const ToolRun text = Run({"verify", "2", Path("other.ini")});
    EXPECT_EQ(text.m_nExitCode, 4) << text.m_err.toStdString();
    const QStringList lines = QString::fromUtf8(text.m_out).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("m_fNormalScale000 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("m_fNormalScale100 ")) << lines[1].toStdString();
    const QRegularExpressionMatch count =
        QRegularExpression("^2 differences; (\\d+) of 2048 sample words differ$")
            .match(lines.last());
    ASSERT_TRUE(count.hasMatch()) << lines.last().toStdString();
    const int nWords = count.captured(1).toInt();
    EXPECT_GT(nWords, 8);
    EXPECT_TRUE(lines.contains(
        QString("preset 2: %1 of its sample words differ, the first 8 listed").arg(nWords)));

    const ToolRun json = Run({"verify", "--format", "json", "2", Path("other.ini")});
    EXPECT_EQ(json.m_nExitCode, 4);
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(json.m_out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.m_out.toStdString();
    EXPECT_EQ(report["count"].toInt(), 2);
    EXPECT_EQ(report["differences"].toArray().size(), 2);
    EXPECT_EQ(report["differences"].toArray()[0].toObject()["key"].toString(), "m_fNormalScale000");
    EXPECT_EQ(report["sample_words"].toInt(), 2048);
    EXPECT_EQ(report["sample_words_differing"].toInt(), nWords);
    EXPECT_TRUE(report["complete"].toBool());
    const QJsonArray samples = report["samples"].toArray();
    ASSERT_EQ(samples.size(), 8);
    const QJsonObject first = samples[0].toObject();
    EXPECT_EQ(first["preset"].toInt(), 2);
    EXPECT_EQ(QStringList(first.keys()),
              (QStringList{"channel", "expected", "held", "instant", "preset"}));
    const QString strFirstLine = QString("sample %1 instant %2 %3 %4")
                                     .arg(first["channel"].toString())
                                     .arg(first["instant"].toInt())
                                     .arg(first["expected"].toInt())
                                     .arg(first["held"].toInt());
    EXPECT_TRUE(lines.contains(strFirstLine)) << strFirstLine.toStdString();
}

// A calibration that fails its CRC twice stops nothing: every preset is still read and
// compared, exit status 3, and the count says it is incomplete.
TEST_F(QuarvexctlDevice, VerifyAllGoesOnWhenTheCalibrationFailsItsCrc)
{
    CExportFile file;
    ASSERT_EQ(file.Create(FsPath(Path("all.inx"))), frOk);
    for (int n = 1; n <= kExportPresetCount; ++n)
        ASSERT_EQ(file.WriteSection(n, RoundedDefinition()), frOk);
    ASSERT_EQ(file.Finish(), frOk);
    ASSERT_EQ(Run({"import", Path("all.inx")}).m_nExitCode, 0);
    ChangeStoredWords(5, {{1035, 4}}); // the transient cycles
    FaultPlan plan;
    plan.m_nCorruptCrcArea = kCalibrationArea;
    plan.m_nCorruptCrcReads = 2;

    for (const QString& strFormat : {QString("text"), QString("json")}) {
        SCOPED_TRACE(strFormat.toStdString());
        m_generator.SetFaults(plan);
        m_generator.ClearLog();
        const ToolRun run = Run({"verify", "--format", strFormat, "--all", Path("all.inx")});
        EXPECT_EQ(run.m_nExitCode, 3) << run.m_err.toStdString();
        if (strFormat == "text") {
            EXPECT_TRUE(run.m_err.contains("the calibration failed its CRC twice"))
                << run.m_err.toStdString();
            EXPECT_TRUE(run.m_out.startsWith("5 m_nTransientCycles 9 4\n"))
                << run.m_out.toStdString();
            EXPECT_TRUE(run.m_out.contains("1 difference; ")) << run.m_out.toStdString();
            EXPECT_TRUE(run.m_out.endsWith("; incomplete: the calibration failed its CRC twice and "
                                           "the sample words were compared with it as read\n"))
                << run.m_out.toStdString();
        } else {
            const QJsonObject report = QJsonDocument::fromJson(run.m_out).object();
            EXPECT_EQ(report["count"].toInt(), 1) << run.m_out.toStdString();
            EXPECT_FALSE(report["complete"].toBool());
            EXPECT_EQ(report["sample_words"].toInt(), 6 * 2048 + 16384);
        }
    }
    const std::vector<std::string> log = Log();
    const std::string strSelectLast = "W 0F03=000" + std::to_string(PresetArea(7) - 1);
    EXPECT_NE(std::find(log.begin(), log.end(), strSelectLast), log.end())
        << "preset 7, the last, was read too";
}

TEST_F(QuarvexctlDevice, VerifyOfABlockThatFailsItsCrcTwiceExitsWith3)
{
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), OddDefinition()), frOk);
    ASSERT_EQ(Run({"write", "3", Path("in.ini")}).m_nExitCode, 0);
    FaultPlan plan;
    plan.m_nCorruptCrcArea = 16 + 3;
    plan.m_nCorruptCrcReads = 2;
    m_generator.SetFaults(plan);
    const ToolRun run = Run({"verify", "3", Path("in.ini")});
    EXPECT_EQ(run.m_nExitCode, 3);
    EXPECT_TRUE(run.m_err.contains("CRC Error")) << run.m_err.toStdString();
    EXPECT_TRUE(run.m_out.endsWith("differences\n")) << run.m_out.toStdString();
}

TEST_F(QuarvexctlDevice, VerifyRefusesWhatItCannotCompareBeforeSendingAnything)
{
    WaveformDefinition unwritable;
    unwritable.m_fNormalPhase[2][0] = 360;
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("360.ini")), unwritable), frOk);
    const std::vector<ExitCase> cases = {
        {{"verify", "8", Path("360.ini")}, 2, "N is 0 (None) or a preset 1 ... 7"},
        {{"verify", "2"}, 2, "give a preset N and a definition file"},
        {{"verify", "--all", "2", Path("360.ini")}, 2, "--all takes one export file"},
        {{"verify", "--format", "xml", "2", Path("360.ini")}, 2, "--format takes text or json"},
        {{"verify", "2", Path("missing.ini")},
         2,
         "verify: cannot read " + Path("missing.ini") + ": No such file or directory"},
        {{"verify", "2", Path("360.ini")}, 2, "Normal V3 Fundamental phase 360\u00B0 is above"},
        {{"--port", "/dev/quarvex-missing", "verify", "2", Path("in.ini")},
         1,
         "Unable to open /dev/quarvex-missing"},
    };
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), OddDefinition()), frOk);
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.m_arArguments.join(' ').toStdString());
        const ToolRun run = Run(c.m_arArguments, !c.m_arArguments.contains("--port"));
        EXPECT_EQ(run.m_nExitCode, c.m_nExitCode);
        EXPECT_TRUE(run.m_err.contains(c.m_strMessage.toUtf8())) << run.m_err.toStdString();
        EXPECT_TRUE(run.m_out.isEmpty());
    }
    EXPECT_TRUE(Log().empty());
}

// A request the generator refuses with an exception reply ends the command at once, with the
// code and its name and exit status 7; nothing is sent after the refused request.
TEST_F(QuarvexctlDevice, AnExceptionReplyEndsTheCommandWithExit7)
{
    FaultPlan plan;
    plan.m_byExceptionCode = 2;
    struct RefusedCase
    {
        QStringList m_arArguments;
        std::vector<std::string> m_arSent;
    };
    const std::vector<RefusedCase> cases = {
        {{"trigger", "--cycles", "5"}, {"R 0F00 x6"}},
        {{"version"}, {"R 0000 x8"}},
        {{"status"}, {"R 0F00 x6"}},
    };
    int nSentBefore = 0; // the generator numbers requests across runs
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.m_arArguments.join(' ').toStdString());
        m_generator.ClearLog();
        plan.m_exception.m_setNumbers = {nSentBefore + 1};
        m_generator.SetFaults(plan);
        const ToolRun run = Run(c.m_arArguments);
        nSentBefore += static_cast<int>(Log().size());
        EXPECT_EQ(run.m_nExitCode, 7);
        EXPECT_TRUE(run.m_err.contains("Exception reply 2 (illegal data address)"))
            << run.m_err.toStdString();
        EXPECT_EQ(Log(), c.m_arSent);
    }
}

// The lines Save writes for the definition, each ending with strEnd.
std::u16string SavedLines(const WaveformDefinition& def, const std::u16string& strEnd)
{
    std::u16string saved;
    SaveDefinition(def, saved);
    std::u16string text;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = saved.find(u"\r\n", nStart)) != std::u16string::npos;
         nStart = nEnd + 2)
        text += saved.substr(nStart, nEnd - nStart) + strEnd;
    return text;
}

// The first line that begins with key "=" replaced by the line given (removed when empty).
std::u16string WithLine(std::u16string text, const std::u16string& strKey,
                        const std::u16string& strLine)
{
    const std::size_t nStart = text.find(strKey + u"=");
    const std::size_t nEnd = text.find(u"\r\n", nStart) + 2;
    text.replace(nStart, nEnd - nStart, strLine.empty() ? u"" : strLine + u"\r\n");
    return text;
}

void WriteBytes(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void WriteUtf16File(const QString& strPath, const std::u16string& text)
{
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    WriteBytes(strPath, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size())));
}

// Files a script might hand over: edited on another system, by hand, or cut off.
class QuarvexctlFiles : public QuarvexctlDevice
{
protected:
    void SetUp() override
    {
        QuarvexctlDevice::SetUp();
        const std::u16string saved = SavedLines(OddDefinition(), u"\r\n");
        WriteUtf16File(Path("nan.ini"), WithLine(saved, u"m_fFrequency", u"m_fFrequency=nan"));
        WriteUtf16File(Path("typo.ini"),
                       WithLine(saved, u"m_fNormalScale000", u"m_fNormalScale000=5O.0"));
        WriteUtf16File(Path("twice.ini"), saved + u"m_fV12Angle=1\r\n");
        WriteUtf16File(Path("short.ini"), WithLine(saved, u"m_fSubcycleDecay", u""));
        WriteUtf16File(Path("lf.ini"), u"\n" + SavedLines(OddDefinition(), u"\n\n"));
        std::u16string exported;
        for (int nPreset = 1; nPreset <= 7; ++nPreset)
            AppendExportSection(exported, nPreset, OddDefinition());
        WriteUtf16File(Path("half.inx"),
                       exported.substr(0, exported.rfind(u"\r\n", exported.size() / 2) + 2));
        WriteUtf16File(Path("bom.inx"), u"");
        std::string strCalibration;
        std::string strError;
        ASSERT_TRUE(SaveCalibrationText(CalibrationTable(), strCalibration, strError));
        WriteBytes(Path("empty.cal"), "");
        WriteBytes(Path("cut.cal"), QByteArray::fromStdString(strCalibration.substr(
                                        0, strCalibration.rfind("\r\n", 9000) + 2)));
    }
};

TEST_F(QuarvexctlFiles, AFileThatIsNotCompleteOrSoundIsRefusedBeforeAnythingIsSent)
{
    const std::vector<ExitCase> cases = {
        {{"write", "2", Path("nan.ini")},
         2,
         "quarvexctl write: " + Path("nan.ini") +
             ": line 12: m_fFrequency is not a complete, finite decimal number: \"nan\""},
        {{"write", "2", Path("typo.ini")}, 2, "line 21: m_fNormalScale000 is not a complete"},
        {{"write", "7", Path("twice.ini")},
         2,
         "line 2069: m_fV12Angle is given again (first on line 1)"},
        {{"write", "2", Path("short.ini")}, 2, "line 2068: m_fSubcycleDecay is missing"},
        {{"verify", "2", Path("nan.ini")}, 2, "line 12: m_fFrequency"},
        {{"import", Path("half.inx")}, 2, "import: " + Path("half.inx") + ": line "},
        {{"import", Path("bom.inx")}, 2, "line 1: the file ends without section [Waveform1]"},
        {{"verify", "--all", Path("half.inx")}, 2, "verify: " + Path("half.inx") + ": line "},
        {{"calibration", "write", Path("empty.cal")},
         2,
         "line 1: m_nOffset0 is missing (and 1031 more keys)"},
        {{"calibration", "write", Path("cut.cal")}, 2, " is missing (and "},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.m_arArguments.join(' ').toStdString());
        const ToolRun run = Run(c.m_arArguments);
        EXPECT_EQ(run.m_nExitCode, c.m_nExitCode);
        EXPECT_TRUE(run.m_err.contains(c.m_strMessage.toUtf8())) << run.m_err.toStdString();
        EXPECT_TRUE(run.m_out.isEmpty());
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(QuarvexctlFiles, OtherLineEndsReadWholeAndLenientOrPartialReadAsTheMainProgram)
{
    // LF line ends and blank lines: every key arrives, so the preset matches the file.
    const ToolRun write = Run({"write", "2", Path("lf.ini")});
    ASSERT_EQ(write.m_nExitCode, 0) << write.m_err.toStdString();
    const ToolRun verify = Run({"verify", "2", Path("lf.ini")});
    EXPECT_EQ(verify.m_nExitCode, 0) << verify.m_out.toStdString();
    EXPECT_EQ(verify.m_out, "0 differences\n");

    // "5O.0" read as Load reads it: 5.
    const ToolRun lenient = Run({"write", "--lenient", "3", Path("typo.ini")});
    EXPECT_EQ(lenient.m_nExitCode, 0) << lenient.m_err.toStdString();
    ASSERT_EQ(Run({"select", "3", "-o", Path("three.ini")}).m_nExitCode, 0);
    EXPECT_EQ(LoadFile(Path("three.ini")).m_fNormalScale[0][0], 5.0);

    // Incomplete on purpose: what the files lack gets reset (neutral) values.
    for (const QStringList& arguments :
         {QStringList{"import", "--partial", Path("half.inx")},
          QStringList{"calibration", "write", "--partial", Path("cut.cal")}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();
    }
    ASSERT_EQ(Run({"select", "7", "-o", Path("seven.ini")}).m_nExitCode, 0);
    EXPECT_EQ(LoadFile(Path("seven.ini")).m_fFrequency, WaveformDefinition().m_fFrequency);
}

// Feeds a named pipe as `<(...)` does: the first reader gets `first`, every later one `later`
// (a file that changed between two readings), until the feeder goes.
class PipeFeeder
{
public:
    PipeFeeder(const QString& strPath, QByteArray first, QByteArray later)
        : m_path(strPath.toLocal8Bit()), m_first(std::move(first)), m_later(std::move(later))
    {
        EXPECT_EQ(::mkfifo(m_path.constData(), 0600), 0);
        m_thread = std::thread([this] { Feed(); });
    }
    ~PipeFeeder()
    {
        m_bStop = true;
        m_thread.join();
    }

private:
    void Feed()
    {
        // A reader that closes early must not end the test process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        bool bFirst = true;
        bool bReaderGone = true; // no reader left from the last feed
        while (!m_bStop) {
            // Without a reader the open fails at once (ENXIO); wait for one to come.
            const int nPipe = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (nPipe < 0) {
                bReaderGone = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // The last reader may still be reading: a new feed now would join its stream.
            if (bReaderGone) {
                ::fcntl(nPipe, F_SETFL, 0);
                WriteAll(nPipe, bFirst ? m_first : m_later);
                bFirst = false;
                bReaderGone = false;
            }
            ::close(nPipe);
        }
    }

    static void WriteAll(int nPipe, const QByteArray& bytes)
    {
        for (qsizetype nDone = 0; nDone < bytes.size();) {
            const ssize_t nWritten = ::write(nPipe, bytes.constData() + nDone,
                                             static_cast<std::size_t>(bytes.size() - nDone));
            if (nWritten <= 0)
                return;
            nDone += nWritten;
        }
    }

    QByteArray m_path;
    QByteArray m_first;
    QByteArray m_later;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

QByteArray Utf16FileBytes(const std::u16string& text)
{
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// What the strict reading checked is what is sent: the file is read once, so a pipe works and
// a file that changes after the check cannot slip through unchecked.
TEST_F(QuarvexctlFiles, AFileIsReadOnceSoWhatWasCheckedIsWhatIsSent)
{
    const QByteArray checked = Utf16FileBytes(SavedLines(OddDefinition(), u"\r\n"));
    WriteBytes(Path("odd.ini"), checked);
    {
        const PipeFeeder pipe(Path("pipe.ini"), checked,
                              Utf16FileBytes(SavedLines(WaveformDefinition(), u"\r\n")));
        const ToolRun write = Run({"write", "2", Path("pipe.ini")});
        ASSERT_EQ(write.m_nExitCode, 0) << write.m_err.toStdString();
    }
    const ToolRun verify = Run({"verify", "2", Path("odd.ini")});
    EXPECT_EQ(verify.m_nExitCode, 0) << verify.m_out.toStdString();
    EXPECT_EQ(verify.m_out, "0 differences\n");
}

TEST_F(QuarvexctlDevice, APortHeldByAnotherProgramIsRefusedWithStatus5)
{
    const QString strAlias = Path("quarvex0");
    ASSERT_TRUE(QFile::link(m_strPort, strAlias));
    // Another program holds the generator through the device's own name.
    const int nHolder = ::open(m_strPort.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(nHolder, 0);
    ASSERT_EQ(::flock(nHolder, LOCK_EX | LOCK_NB), 0);
    for (const QString& strPort : {strAlias, m_strPort}) {
        for (const QStringList& arguments : {QStringList{"status"}, QStringList{"version"}}) {
            SCOPED_TRACE((strPort + " " + arguments.join(' ')).toStdString());
            const ToolRun run = Run(QStringList{"--port", strPort} + arguments, false);
            EXPECT_EQ(run.m_nExitCode, 5);
            EXPECT_TRUE(run.m_err.contains("the port is in use by ")) << run.m_err.toStdString();
            EXPECT_TRUE(run.m_err.contains(QString("(process %1)").arg(::getpid()).toUtf8()))
                << run.m_err.toStdString();
        }
    }
    EXPECT_TRUE(Log().empty());
    ::close(nHolder);
    EXPECT_EQ(Run({"--port", strAlias, "status"}, false).m_nExitCode, 0);
}

TEST_F(QuarvexctlDevice, AResultThatCannotBeWrittenIsAFailure)
{
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), OddDefinition()), frOk);
    for (const QStringList& arguments :
         {QStringList{"status"}, QStringList{"version"}, QStringList{"verify", "2", Path("in.ini")},
          QStringList{"calibration", "read"}, QStringList{"select", "2", "-o", "-"},
          QStringList{"export", "-"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess process;
        process.setStandardOutputFile("/dev/full");
        StartTool(process, QStringList{"--port", m_strPort} + arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(process.readAllStandardError().contains(
            "cannot write to standard output: No space left on device"));
    }
}

// `export - | head -c 10`: the reader has gone before the export is written out. Exit 1 with
// the reason, as for a full disk, no death by SIGPIPE, no temporary folder left behind.
TEST_F(QuarvexctlDevice, AClosedPipeIsAFailureThatLeavesNoTemporaryFolder)
{
    for (const QStringList& arguments :
         {QStringList{"export", "-"}, QStringList{"select", "2", "-o", "-"},
          QStringList{"calibration", "read"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        const CClosedPipe pipe;
        ASSERT_TRUE(pipe.IsValid());
        QProcess process;
        pipe.BecomeStandardOutputOf(process);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_dir.path());
        environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        environment.insert("TMPDIR", temporary.path());
        process.setProcessEnvironment(environment);
        process.start(QUARVEXCTL_PATH, QStringList{"--port", m_strPort} + arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(process.readAllStandardError().contains(
            "cannot write to standard output: Broken pipe"));
        EXPECT_EQ(QDir(temporary.path())
                      .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
}

TEST_F(QuarvexctlDevice, DashIsStandardOutputForEveryResult)
{
    ASSERT_EQ(SaveDefinitionFile(FsPath(Path("in.ini")), OddDefinition()), frOk);
    ASSERT_EQ(Run({"write", "2", Path("in.ini")}).m_nExitCode, 0);
    const struct
    {
        QStringList m_arToFile;
        QStringList m_arToOutput;
        QString m_strFile;
    } cases[] = {
        {{"select", "2", "-o", Path("two.ini")}, {"select", "2", "-o", "-"}, Path("two.ini")},
        {{"export", Path("all.inx")}, {"export", "-"}, Path("all.inx")},
        {{"calibration", "read", "-o", Path("now.cal")},
         {"calibration", "read", "--output", "-"},
         Path("now.cal")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_arToOutput.join(' ').toStdString());
        ASSERT_EQ(Run(c.m_arToFile).m_nExitCode, 0);
        const ToolRun printed = Run(c.m_arToOutput);
        EXPECT_EQ(printed.m_nExitCode, 0) << printed.m_err.toStdString();
        EXPECT_FALSE(printed.m_out.isEmpty());
        EXPECT_EQ(printed.m_out, ReadFile(c.m_strFile));
    }
}

TEST_F(QuarvexctlDevice, NegativeNumbersAreValuesNotOptions)
{
    const std::vector<ExitCase> cases = {
        {{"frequency", "-5"}, 2, "Frequency -5 Hz is below the lowest"},
        {{"--trace", "frequency", "-0.5"}, 2, "Frequency -0.5 Hz is below the lowest"},
        {{"trigger", "--cycles", "-1"}, 2, "Transient duration -1 cycles is below"},
        {{"select", "-1"}, 2, "N is 0 (None) or a preset 1 ... 7"},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.m_arArguments.join(' ').toStdString());
        const ToolRun run = Run(c.m_arArguments);
        EXPECT_EQ(run.m_nExitCode, c.m_nExitCode);
        EXPECT_TRUE(run.m_err.contains(c.m_strMessage.toUtf8())) << run.m_err.toStdString();
        EXPECT_FALSE(run.m_err.contains("Unknown option")) << run.m_err.toStdString();
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(QuarvexctlDevice, APortThatGoesAwayDuringAnOperationExitsWith8)
{
    FaultPlan plan;
    plan.m_nDelayMs = 20; // an export of about 5 s, cut off long before its end
    m_generator.SetFaults(plan);
    QProcess process;
    StartTool(process, {"--port", m_strPort, "export", Path("all.inx")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QDeadlineTimer deadline(20000);
    while (m_generator.DescribeLog().size() < 20 && !deadline.hasExpired())
        process.waitForFinished(5);
    ASSERT_EQ(process.state(), QProcess::Running);
    m_server.Close(); // the adapter pulled out
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 8);
    EXPECT_TRUE(process.readAllStandardError().contains("Connection lost on "));
    EXPECT_FALSE(QFile::exists(Path("all.inx")));
}

} // namespace
