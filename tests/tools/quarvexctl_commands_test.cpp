// quarvexctl's commands in process (the quarvexctl_commands library): each command's command
// line, the text and JSON of analyze and of the difference reports, and the exit statuses that
// need no generator. The built program is run as a whole by quarvexctl_test.
#include "files/definition_compare.h"
#include "support/decimal_comma_locale.h"
#include "tools/argument_order.h"
#include "tools/command_line.h"
#include "tools/difference_report.h"
#include "tools/exit_codes.h"
#include "tools/interrupt_guard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

struct CommandRun
{
    int m_nExit = -1;
    std::string m_strOut;
    std::string m_strErr;
};

class QuarvexctlCommandsTest : public ::testing::Test
{
protected:
    // Run as main runs them: with the signals caught.
    CommandRun RunQuarvexctl(const QStringList& arguments)
    {
        CommandRun run;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        run.m_nExit = RunCommandLine(arguments);
        run.m_strOut = ::testing::internal::GetCapturedStdout();
        run.m_strErr = ::testing::internal::GetCapturedStderr();
        return run;
    }

    QString WriteFile(const QString& strName, const QByteArray& bytes)
    {
        const QString strPath = m_dir.filePath(strName);
        QFile file(strPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return strPath;
    }

    // A definition file as Save writes it (UTF-16LE with its byte-order mark), holding lines.
    QString WriteDefinition(const QString& strName, const QString& strLines)
    {
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar ch : strLines) {
            bytes.append(static_cast<char>(ch.unicode() & 0xFF));
            bytes.append(static_cast<char>(ch.unicode() >> 8));
        }
        return WriteFile(strName, bytes);
    }

    CInterruptGuard m_guard;
    QTemporaryDir m_dir;
};

struct UsageCase
{
    const char* m_szName;
    QStringList m_arArguments;
    const char* m_szMessage; // on standard error
};

// Wrong command lines of every command: exit status 2, the command named, nothing sent (no
// port is chosen: every case ends before that).
TEST_F(QuarvexctlCommandsTest, WrongCommandLinesExitWithTwoAndSayWhy)
{
    const UsageCase cases[] = {
        {"none", {}, "quarvexctl: no command given"},
        {"unknown", {"bogus"}, "quarvexctl: unknown command 'bogus'"},
        {"render preset", {"render", "--preset", "8"}, "render: --preset takes -1 to 7, not '8'"},
        {"render format", {"render", "--format", "bmp"}, "render: --format takes"},
        {"render two files", {"render", "a.ini", "b.ini"}, "unexpected argument 'b.ini'"},
        {"render option", {"render", "--colour"}, "render: Unknown option 'colour'"},
        {"analyze format", {"analyze", "--format", "csv"}, "analyze: --format takes"},
        {"analyze preset", {"analyze", "--preset", "x"}, "--preset takes -1 to 7, not 'x'"},
        {"version argument", {"version", "now"}, "version: unexpected argument 'now'"},
        {"status argument", {"status", "1"}, "status: unexpected argument '1'"},
        {"select missing", {"select"}, "select: missing argument"},
        {"select preset", {"select", "8"}, "select: N is 0 (None) or a preset 1 ... 7"},
        {"write missing", {"write", "1"}, "write: missing argument"},
        {"write preset", {"write", "8", "a.ini"}, "write: N is 0 (None) or a preset 1 ... 7"},
        {"trigger preset", {"trigger", "--preset", "9"}, "trigger: --preset takes 0 (None)"},
        {"trigger cycles", {"trigger", "--cycles", "1.5"}, "trigger: --cycles takes a whole"},
        {"frequency nan", {"frequency", "nan"}, "frequency: HZ must be a number"},
        {"export missing", {"export"}, "export: missing argument"},
        {"import two", {"import", "a.inx", "b.inx"}, "import: unexpected argument 'b.inx'"},
        {"calibration action", {"calibration", "erase"}, "calibration: read or write, not 'erase'"},
        {"calibration read file", {"calibration", "read", "x"}, "read takes no file; use -o FILE"},
        {"calibration write", {"calibration", "write"}, "write takes one calibration file"},
        {"verify format", {"verify", "--format", "xml", "1", "a.ini"}, "verify: --format takes"},
        {"verify preset", {"verify", "9", "a.ini"}, "verify: N is 0 (None) or a preset 1 ... 7"},
        {"diff one file", {"diff", "a.ini"}, "diff: give two files"},
        {"diff format", {"diff", "--format", "xml", "a", "b"}, "diff: --format takes text or json"},
        {"leading port", {"--port"}, "quarvexctl: no command given"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const CommandRun run = RunQuarvexctl(c.m_arArguments);
        EXPECT_EQ(run.m_nExit, kExitUsage);
        EXPECT_NE(run.m_strErr.find(c.m_szMessage), std::string::npos) << run.m_strErr;
        EXPECT_NE(run.m_strErr.find("usage"), std::string::npos) << run.m_strErr;
        EXPECT_EQ(run.m_strOut, "");
    }
}

// Every command's --help: exit 0, its usage line on standard output, nothing on standard error.
// (Device commands show the shared options before the name: "quarvexctl [--port PORT] select".)
TEST_F(QuarvexctlCommandsTest, EveryCommandHasItsHelp)
{
    for (const char* szCommand :
         {"render", "analyze", "version", "status", "select", "write", "trigger", "frequency",
          "export", "import", "calibration", "verify", "diff"}) {
        SCOPED_TRACE(szCommand);
        const CommandRun run = RunQuarvexctl({szCommand, "--help"});
        EXPECT_EQ(run.m_nExit, kExitOk);
        EXPECT_EQ(run.m_strOut.rfind("usage: quarvexctl ", 0), 0u) << run.m_strOut;
        const std::string strFirstLine = run.m_strOut.substr(0, run.m_strOut.find('\n')) + ' ';
        EXPECT_NE(strFirstLine.find(std::string(" ") + szCommand + " "), std::string::npos)
            << strFirstLine;
        EXPECT_EQ(run.m_strErr, "");
    }
    const CommandRun run = RunQuarvexctl({"--help"});
    EXPECT_EQ(run.m_nExit, kExitOk);
    EXPECT_NE(run.m_strOut.find("  diff         compare two definition files"), std::string::npos)
        << run.m_strOut;
}

TEST_F(QuarvexctlCommandsTest, DiffExitsWithFourOnlyWhenSomethingDiffers)
{
    const QString strA = WriteDefinition("a.ini", "m_fV12Angle=119.6\r\n");
    const QString strB = WriteDefinition("b.ini", "m_fV12Angle=120\r\n");
    const QString strExport = WriteDefinition("c.inx", "[Waveform1]\r\nm_nPreset=1\r\n");
    // Files of a few keys: read as Load reads them, the keys they lack count with reset values.

    CommandRun run = RunQuarvexctl({"diff", "--lenient", strA, strA});
    EXPECT_EQ(run.m_nExit, kExitOk);
    EXPECT_EQ(run.m_strOut, "0 differences\n");

    run = RunQuarvexctl({"diff", "--lenient", "--format", "json", strA, strB});
    EXPECT_EQ(run.m_nExit, kExitDifferent);
    EXPECT_EQ(run.m_strOut,
              "[\n  {\"preset\": null, \"key\": \"m_fV12Angle\", \"a\": 119.600000, \"b\": "
              "120.000000}\n]\n");

    run = RunQuarvexctl({"diff", "--lenient", strA, m_dir.filePath("missing.ini")});
    EXPECT_EQ(run.m_nExit, kExitUsage);
    EXPECT_NE(run.m_strErr.find("cannot read"), std::string::npos) << run.m_strErr;

    run = RunQuarvexctl({"diff", "--lenient", strA, strExport});
    EXPECT_EQ(run.m_nExit, kExitUsage);
    EXPECT_NE(run.m_strErr.find("compare two of one kind"), std::string::npos) << run.m_strErr;

    // Read strictly, such a file is refused, naming the first key it lacks.
    run = RunQuarvexctl({"diff", strA, strA});
    EXPECT_EQ(run.m_nExit, kExitUsage);
    EXPECT_EQ(run.m_strErr,
              "quarvexctl diff: " + strA.toStdString() + ": line 2: m_fV23Angle is missing\n");
    EXPECT_EQ(run.m_strOut, "");
}

TEST(ArgumentOrder, NegativeNumbersStayValuesInTheirOrder)
{
    const struct
    {
        QStringList m_arIn;
        QStringList m_arOut;
    } cases[] = {
        {{"-5"}, {"--", "-5"}},
        {{"--trace", "-0.5", "--port", "/dev/pts/3"},
         {"--trace", "--port", "/dev/pts/3", "--", "-0.5"}},
        {{"2", "-o", "out.ini", "-3"}, {"-o", "out.ini", "--", "2", "-3"}},
        {{"-.5", "--", "-x"}, {"--", "-.5", "-x"}},
        // Nothing to move: the line stays as it is.
        {{"--cycles", "-1"}, {"--cycles", "-1"}},
        {{"--preset", "-1", "-o", "-", "a.ini"}, {"--preset", "-1", "-o", "-", "a.ini"}},
        {{"-h"}, {"-h"}},
        {{"--", "-5"}, {"--", "-5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValuesAsValues(c.m_arIn), c.m_arOut) << c.m_arIn.join(' ').toStdString();
    for (const char* szText : {"-5", "-0.25", "-.5", "-1e3"})
        EXPECT_TRUE(IsNegativeNumber(szText)) << szText;
    for (const char* szText : {"-", "--", "-o", "-.", "-x5", "5", "--5"})
        EXPECT_FALSE(IsNegativeNumber(szText)) << szText;
}

TEST_F(QuarvexctlCommandsTest, DifferenceReportAsTextAndJson)
{
    const std::vector<FieldDifference> one = {{3, "m_fFrequency", "60.000000", "50.000000"}};
    const std::vector<FieldDifference> two = {{kNoPreset, "m_fV12Angle", "1.000000", "2.000000"},
                                              {kNoPreset, "m_nCycles", "1", "16"}};
    EXPECT_EQ(DifferenceReport(one, ReportFormat::Text, true),
              "3 m_fFrequency 60.000000 50.000000\n1 difference\n");
    EXPECT_EQ(DifferenceReport(two, ReportFormat::Text, false),
              "m_fV12Angle 1.000000 2.000000\nm_nCycles 1 16\n2 differences\n");
    EXPECT_EQ(DifferenceReport({}, ReportFormat::Text, false), "0 differences\n");
    EXPECT_EQ(DifferenceReport(one, ReportFormat::Json, true),
              "[\n  {\"preset\": 3, \"key\": \"m_fFrequency\", \"a\": 60.000000, \"b\": "
              "50.000000}\n]\n");
    EXPECT_EQ(DifferenceReport(two, ReportFormat::Json, false),
              "[\n  {\"preset\": null, \"key\": \"m_fV12Angle\", \"a\": 1.000000, \"b\": "
              "2.000000},\n  {\"preset\": null, \"key\": \"m_nCycles\", \"a\": 1, \"b\": 16}\n]\n");
    EXPECT_EQ(DifferenceReport({}, ReportFormat::Json, false), "[]\n");
    EXPECT_EQ(ParseReportFormat("json"), ReportFormat::Json);
    EXPECT_EQ(ParseReportFormat("JSON"), std::nullopt);
}

// The reset definition: V1 55 V rms, phase 1 55 kW at a power factor of 1.
TEST_F(QuarvexctlCommandsTest, AnalyzeWritesJsonAScriptCanRead)
{
    const QString strOutput = m_dir.filePath("readings.json");
    const CommandRun run = RunQuarvexctl({"analyze", "--format", "json", "-o", strOutput});
    ASSERT_EQ(run.m_nExit, kExitOk) << run.m_strErr;
    QFile file(strOutput);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(root["preset"].toInt(), -1);
    const QJsonArray cycles = root["cycles"].toArray();
    ASSERT_EQ(cycles.size(), 2);
    EXPECT_EQ(cycles[0]["cycle"].toString(), "normal");
    EXPECT_EQ(cycles[1]["cycle"].toString(), "transient");
    const QJsonObject v1 = cycles[0]["channels"].toArray()[0].toObject();
    EXPECT_EQ(v1["name"].toString(), "V1");
    EXPECT_NEAR(v1["rms"].toDouble(), 55.0, 0.01);
    EXPECT_EQ(v1["harmonics"].toArray().size(), 63);
    const QJsonObject phase1 = cycles[0]["phases"].toArray()[0].toObject();
    EXPECT_NEAR(phase1["p_w"].toDouble(), 55000.0, 20.0);
    EXPECT_NEAR(phase1["pf"].toDouble(), 1.0, 1e-6);
}

TEST_F(QuarvexctlCommandsTest, AnalyzeTextNamesEveryCycleAndChannel)
{
    const CommandRun run = RunQuarvexctl({"analyze", "--preset", "7"});
    ASSERT_EQ(run.m_nExit, kExitOk) << run.m_strErr;
    for (const char* szText :
         {"normal", "first-decaying", "steady", "V1", "VN", "I1", "IN", "THD", "crest"})
        EXPECT_NE(run.m_strOut.find(szText), std::string::npos) << szText << "\n" << run.m_strOut;
}

// Qt hands the process the user's locale; a decimal comma there must not reach any number that
// analyze or diff prints (the readings, the JSON, the compared values). The definitions hold
// only the keys the comparison needs, so diff reads them leniently.
TEST_F(QuarvexctlCommandsTest, ReportsWriteAPointWhateverTheLocale)
{
    const QString strA = WriteDefinition("a.ini", "m_fV12Angle=119.6\r\nm_fFrequency=50.25\r\n");
    const QString strB = WriteDefinition("b.ini", "m_fV12Angle=120\r\n");
    const QStringList commands[] = {{"analyze"},
                                    {"analyze", "--preset", "7"},
                                    {"analyze", "--format", "json"},
                                    {"diff", "--lenient", strA, strB},
                                    {"diff", "--lenient", "--format", "json", strA, strB}};
    for (const QStringList& arguments : commands) {
        const CommandRun withPoint = RunQuarvexctl(arguments);
        CDecimalCommaLocale comma;
        if (!comma.Name())
            GTEST_SKIP() << "no locale with a decimal comma is installed";
        const CommandRun withComma = RunQuarvexctl(arguments);
        comma.Restore();
        const std::string strCommand = arguments.join(' ').toStdString();
        EXPECT_EQ(withComma.m_strOut, withPoint.m_strOut) << strCommand;
        EXPECT_NE(withPoint.m_strOut.find('.'), std::string::npos) << strCommand;
        if (!arguments.contains("--format")) {
            EXPECT_EQ(withComma.m_strOut.find(','), std::string::npos) << strCommand << "\n"
                                                                       << withComma.m_strOut;
        }
    }
}

// A signal asks the command to stop; main exits with 128 + the signal, as a shell reports it.
TEST_F(QuarvexctlCommandsTest, InterruptedExitsWithTheSignalsStatus)
{
    struct SignalCase
    {
        int m_nSignal;
        int m_nExit;
    };
    const SignalCase cases[] = {{SIGINT, 130},
                                {SIGTERM, 143},
#ifdef SIGHUP
                                {SIGHUP, 129}
#endif
    };
    for (const SignalCase& c : cases) {
        const CInterruptGuard guard; // a fresh run: nothing requested yet
        EXPECT_FALSE(CInterruptGuard::Requested());
        std::raise(c.m_nSignal);
        EXPECT_TRUE(CInterruptGuard::Requested()) << c.m_nSignal;
        EXPECT_EQ(CInterruptGuard::ExitStatus(), c.m_nExit);
    }
}

} // namespace
