// quarvexctl run as a lab runs it: plans against the virtual generator on a real
// pseudo-terminal, what was sent and in what order, the record it leaves, and the record's page
// in a real browser. Timing is proven on the virtual clock in tests/plans; here only what was
// sent and its order count.
#include "files/calibration_file.h"
#include "files/definition_file.h"
#include "sim/pty_server.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <signal.h>

namespace {

// Outcome of one quarvexctl run. The exit code stays -1 when Finish gave up on a hung or crashed
// process, so checks against 0, 2 or 143 then fail instead of passing by accident.
struct ToolRun
{
    int m_nExitCode = -1;
    QByteArray m_out;
    QByteArray m_err;
};

// Each test gets its own temporary directory, a virtual generator served on a real
// pseudo-terminal, and three definition files. The helpers below start the tool against that
// terminal and read back what the generator logged.
class RunCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        std::string strError;
        // Open must succeed before Start. The slave path read afterwards is the device name handed
        // to the tool as its port.
        ASSERT_TRUE(m_server.Open(strError)) << strError;
        ASSERT_TRUE(m_server.Start());
        m_strPort = QString::fromStdString(m_server.SlavePath());
        // Each file splits 100 between two scale entries: reference gives 100 and 0, fifth gives
        // 80 and 20, dip gives 40 and 60. That makes the three sample sets differ.
        for (const auto& [strName, fScale] : {std::pair<const char*, double>{"reference.ini", 100},
                                              {"fifth.ini", 80},
                                              {"dip.ini", 40}}) {
            WaveformDefinition def;
            def.m_fNormalScale[0][0] = fScale;
            def.m_fNormalScale[4][4] = 100 - fScale; // I1's fifth harmonic
            def.m_fFrequency = 50;
            ASSERT_EQ(SaveDefinitionFile(FsPath(Path(strName)), def), frOk);
        }
    }

    void TearDown() override
    {
        // Prints only the tail (4000 bytes) of the last run's standard error, and only for a
        // failing test, to keep logs short.
        if (HasFailure()) {
            std::cerr << "standard error of the last run:\n"
                      << m_lastErr.right(4000).toStdString() << "\n";
        }
        m_server.Close();
    }

    void Start(QProcess& process, QStringList arguments, bool bWithPort = true)
    {
        // The port options go before the subcommand, so every command line starts with --port.
        if (bWithPort)
            arguments = QStringList{"--port", m_strPort} + arguments;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME and XDG_CONFIG_HOME point into the temporary directory, so any settings the tool
        // reads or writes live and die with the test.
        environment.insert("HOME", m_dir.path());
        environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        process.setProcessEnvironment(environment);
        process.start(QUARVEXCTL_PATH, arguments);
    }

    ToolRun Finish(QProcess& process)
    {
        ToolRun run;
        // Allows up to 300 s. On a timeout or crash the process is killed and the run comes back
        // with exit code -1 and empty output; m_lastErr then keeps the previous run's text.
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "quarvexctl did not finish";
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

    ToolRun Run(const QStringList& arguments, bool bWithPort = true)
    {
        QProcess process;
        Start(process, arguments, bWithPort);
        return Finish(process);
    }

    // Every file a test touches is resolved inside the temporary directory.
    QString Path(const QString& strName) const { return m_dir.filePath(strName); }
    static std::filesystem::path FsPath(const QString& strPath)
    {
        return std::filesystem::path(strPath.toStdString());
    }

    // The ASSERT here only returns from this helper, so a failed open shows up later as a missing
    // plan.
    void WritePlan(const QString& strName, const QString& strText)
    {
        QFile file(Path(strName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(strText.toUtf8());
    }

    // Ten steps over the three files, in an order that reuses each preset.
    QString TenStepPlan(double fSeconds) const
    {
        // Presets are given out in first-use order: reference 1, fifth 2, dip 3. The later steps
        // reuse them.
        const char* const aszFiles[] = {"reference", "fifth",     "dip", "reference", "fifth",
                                        "dip",       "reference", "dip", "fifth",     "reference"};
        QString strText = "title = \"Ten steps\"\nfrequency = 50\n";
        // Only step 4 (k == 3) overrides the plan's 50 Hz with 60 Hz. Step 1, for example, reads
        // name "step 1", file "reference.ini", then its seconds.
        for (int k = 0; k < 10; ++k)
            strText += QString("[[step]]\nname = \"step %1\"\nfile = \"%2.ini\"\nseconds = %3\n%4")
                           .arg(k + 1)
                           .arg(aszFiles[k])
                           .arg(fSeconds)
                           .arg(k == 3 ? "frequency = 60\n" : "");
        return strText;
    }

    // A missing or unparsable file yields an empty object, so later field checks fail rather than
    // crash.
    QJsonObject ReadJson(const QString& strPath)
    {
        QFile file(strPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << strPath.toStdString();
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The SHA-256 of render's words for the file on preset nPreset with the calibration
    // file, each word as two bytes, low byte first.
    QString RenderedSamplesSha256(const QString& strFile, int nPreset, const QString& strCal)
    {
        // Run without a port: render works offline from the file, the preset and the calibration,
        // printing one hexadecimal word per line.
        const ToolRun render = Run({"render", "--preset", QString::number(nPreset), "--calibration",
                                    strCal, Path(strFile)},
                                   false);
        EXPECT_EQ(render.m_nExitCode, 0) << render.m_err.toStdString();
        QByteArray bytes;
        for (const QByteArray& line : render.m_out.split('\n')) {
            if (line.isEmpty())
                continue;
            // For example, the line "1a2b" becomes the bytes 0x2b then 0x1a.
            const uint w = line.toUInt(nullptr, 16);
            bytes.append(static_cast<char>(w & 0xFF));
            bytes.append(static_cast<char>(w >> 8));
        }
        // Preset 7 holds 16384 words (32768 bytes), the others 2048 words (4096 bytes).
        EXPECT_EQ(bytes.size(), nPreset == 7 ? 32768 : 4096);
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }

    std::vector<std::string> Log() const { return m_generator.DescribeLog(); }

    QTemporaryDir m_dir;
    // m_generator is declared before m_server, which takes it by reference, so the generator is
    // built first and destroyed last.
    CVirtualGenerator m_generator;
    CPtyServer m_server{m_generator};
    QString m_strPort;
    QByteArray m_lastErr;
};

TEST_F(RunCommand, TenStepsWriteEachFileOnceSelectInOrderAndProveTheSamples)
{
    // A calibration of its own on the generator, so that the samples depend on it.
    CalibrationTable cal;
    // Non-default offset and amplitude entries make the sample hashes depend on this calibration.
    cal.m_nOffset[0] = -100;
    cal.m_fAmplitude[4][5] = 1.002;
    std::string strError;
    ASSERT_TRUE(SaveCalibration(FsPath(Path("own.cal")), cal, strError)) << strError;
    ASSERT_EQ(Run({"calibration", "write", Path("own.cal")}).m_nExitCode, 0);
    // The calibration is read back from the generator into held.cal. Both the report's hash and
    // the rendered samples are checked against what the generator holds, not against own.cal.
    ASSERT_EQ(Run({"calibration", "read", "-o", Path("held.cal")}).m_nExitCode, 0);
    // Drops the calibration traffic so the log holds only what run sent.
    m_generator.ClearLog();

    WritePlan("ten.toml", TenStepPlan(0.05));
    const ToolRun run = Run({"run", Path("ten.toml"), "--report", Path("r.json"), "--html",
                             Path("r.html"), "--csv", Path("r.csv")});
    ASSERT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();

    // Each file written once (its sample area chosen once), before the first select.
    const std::vector<std::string> log = Log();
    std::vector<std::string> arAreas;
    std::size_t nLastTransfer = 0;
    for (std::size_t k = 0; k < log.size(); ++k) {
        // Area selections (0F01) show how many files were written; the last 0F05=0000 marks the
        // end of the final transfer.
        if (log[k].rfind("W 0F01=000", 0) == 0)
            arAreas.push_back(log[k]);
        if (log[k] == "W 0F05=0000")
            nLastTransfer = k;
    }
    // Exactly three areas, one per file, in first-use order: a reused preset is never written
    // again.
    EXPECT_EQ(arAreas, (std::vector<std::string>{"W 0F01=0001", "W 0F01=0002", "W 0F01=0003"}));
    // Then each step: select (preset - 1), then its frequency (x 128).
    std::vector<std::string> arSteps(log.begin() + static_cast<std::ptrdiff_t>(nLastTransfer) + 1,
                                     log.end());
    const int anPresets[] = {1, 2, 3, 1, 2, 3, 1, 3, 2, 1};
    std::vector<std::string> arExpected;
    for (int k = 0; k < 10; ++k) {
        arExpected.push_back("W 0F03=000" + std::to_string(anPresets[k] - 1));
        // Frequency times 128 in hex: 50 * 128 = 6400 = 0x1900, 60 * 128 = 7680 = 0x1E00.
        arExpected.push_back(k == 3 ? "W 0F00=1E00" : "W 0F00=1900");
    }
    EXPECT_EQ(arSteps, arExpected);

    const QJsonObject report = ReadJson(Path("r.json"));
    EXPECT_EQ(report["outcome"].toString(), "done");
    EXPECT_EQ(report["title"].toString(), "Ten steps");
    EXPECT_EQ(report["firmware_version"].toString(), "Firmware version 1.5");
    QFile held(Path("held.cal"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_EQ(report["calibration_sha256"].toString(),
              QCryptographicHash::hash(held.readAll(), QCryptographicHash::Sha256).toHex());
    const QJsonArray steps = report["steps"].toArray();
    ASSERT_EQ(steps.size(), 10);
    const char* const aszFiles[] = {"reference", "fifth",     "dip", "reference", "fifth",
                                    "dip",       "reference", "dip", "fifth",     "reference"};
    for (int k = 0; k < 10; ++k) {
        const QJsonObject step = steps[k].toObject();
        EXPECT_TRUE(step["verified"].toBool()) << k;
        // Only the first three steps, one per file, report a write.
        EXPECT_EQ(step["written"].toBool(), k < 3) << k;
        EXPECT_EQ(step["preset"].toInt(), anPresets[k]);
        // The hash the run recorded must equal one computed independently by render from the same
        // file, preset and held calibration.
        EXPECT_EQ(
            step["samples_sha256"].toString(),
            RenderedSamplesSha256(QString(aszFiles[k]) + ".ini", anPresets[k], Path("held.cal")))
            << k;
        EXPECT_TRUE(step["readings"].toObject()["cycles"].isArray());
        // The start time is local ISO 8601 with milliseconds and a UTC offset.
        EXPECT_TRUE(QRegularExpression(
                        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$")
                        .match(step["started"].toString())
                        .hasMatch())
            << step["started"].toString().toStdString();
    }
    QFile csv(Path("r.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Eleven CRLF-ended lines: ten steps plus one more.
    EXPECT_EQ(csv.readAll().count("\r\n"), 11);
}

TEST_F(RunCommand, AWrongValueInTheLastStepSendsNothingAndNamesTheStep)
{
    // The appended key follows the last [[step]] header, so it lands in step 10's table. The whole
    // plan is checked before anything is sent.
    WritePlan("bad.toml", TenStepPlan(0) + "preset = 9\n");
    const ToolRun run = Run({"run", Path("bad.toml"), "--report", Path("r.json")});
    EXPECT_EQ(run.m_nExitCode, 2);
    EXPECT_TRUE(run.m_err.contains("step 10 \"step 10\": preset: is not a preset 1 ... 7"))
        << run.m_err.toStdString();
    // The rejected plan leaves no traffic and no report file.
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(QFile::exists(Path("r.json")));
}

TEST_F(RunCommand, ADryRunPrintsTheScheduleAndOpensNoPort)
{
    WritePlan("ten.toml", TenStepPlan(1));
    const ToolRun run = Run({"run", "--dry-run", Path("ten.toml")});
    EXPECT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();
    // Dip is first used at step 3, so it is written as preset 3. The wire time is computed at
    // 115200 bit/s without opening the port.
    EXPECT_TRUE(run.m_out.contains("write preset 3 <- file dip.ini, verified  wire time 3.377 s"))
        << run.m_out.toStdString();
    EXPECT_TRUE(run.m_out.contains("step 10 \"step 10\": preset 1, 50 Hz, 1.000 s"));
    // Ten steps of 1 s each give the 10.000 s of playing.
    EXPECT_TRUE(QRegularExpression("\nwire time \\d+\\.\\d{3} s at 115200 bit/s, playing 10.000 s, "
                                   "total \\d+\\.\\d{3} s\n$")
                    .match(QString::fromUtf8(run.m_out))
                    .hasMatch())
        << run.m_out.toStdString();
    EXPECT_TRUE(Log().empty());
}

TEST_F(RunCommand, SigtermInTheMiddleLeavesARecordThatSaysStopped)
{
    // Step 1 plays no time, step 2 long enough to be stopped in.
    QString strPlan = TenStepPlan(30);
    // Replaces only the first occurrence (12 characters), so step 1 plays 0 s and step 2 plays 30
    // s.
    strPlan.replace(strPlan.indexOf("seconds = 30"), 12, "seconds = 0");
    WritePlan("long.toml", strPlan);
    QProcess process;
    Start(process, {"run", Path("long.toml"), "--report", Path("r.json")});
    ASSERT_TRUE(process.waitForStarted(60000));
    // The second step has started once its select has been sent (preset 2: 0F03 = 1 after the
    // last transfer).
    QDeadlineTimer deadline(120000);
    QByteArray err;
    // Collects standard error until the tool reports step 2, gives up after 120 s, or stops if the
    // tool exits first.
    while (!err.contains("step 2/10") && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        err += process.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("step 2/10")) << err.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    const ToolRun run = Finish(process);
    // 143 = 128 + 15, the code for ending on SIGTERM.
    EXPECT_EQ(run.m_nExitCode, 143) << (err + run.m_err).toStdString();
    const QJsonObject report = ReadJson(Path("r.json"));
    EXPECT_EQ(report["outcome"].toString(), "stopped");
    EXPECT_EQ(report["stopped_at_step"].toInt(), 2);
    EXPECT_TRUE(report["reason"].toString().startsWith("SIGTERM while playing step 2"));
    const QJsonArray steps = report["steps"].toArray();
    // Step 2 (index 1) is closed off and step 3 (index 2) never began.
    EXPECT_FALSE(steps[1].toObject()["ended"].isNull());
    EXPECT_TRUE(steps[2].toObject()["started"].isNull());
    // Presets written before the stop keep their state as "holds".
    EXPECT_EQ(report["presets"].toArray()[2].toObject()["state"].toString(), "holds");
}

// The page as a browser draws it: the page marks each picture whose lines it laid out.
TEST_F(RunCommand, TheHtmlRecordDrawsEveryStepsPictureInABrowser)
{
    const QString strChromium = QStandardPaths::findExecutable("chromium");
    // The browser check is skipped, not failed, on machines without chromium.
    if (strChromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    WritePlan("ten.toml", TenStepPlan(0));
    ASSERT_EQ(Run({"run", Path("ten.toml"), "--html", Path("r.html")}).m_nExitCode, 0);
    QProcess browser;
    // Headless chromium with its own profile inside the temporary directory prints the DOM after
    // its scripts have run.
    browser.start(strChromium, {"--headless", "--no-sandbox", "--disable-gpu",
                                "--user-data-dir=" + Path("chromium"), "--dump-dom",
                                "file://" + Path("r.html")});
    ASSERT_TRUE(browser.waitForFinished(120000));
    const QString strDom = QString::fromUtf8(browser.readAllStandardOutput());
    // Each of the ten steps' pictures must be marked as drawn, and none may be marked not drawn.
    EXPECT_EQ(strDom.count(QRegularExpression("<svg class=\"wave\"[^>]*data-drawn=\"yes\"")), 10)
        << strDom.left(3000).toStdString();
    EXPECT_EQ(strDom.count("data-drawn=\"no\""), 0);
}

} // namespace
