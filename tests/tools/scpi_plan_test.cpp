// Test plans over `quarvexctl serve`: PLAN:STARt of a file in the server's --plans folder, run
// beside every client against the virtual generator on a real pseudo-terminal. What is checked
// is what the clients are answered and what reached the generator; never how fast.
#include "files/definition_file.h"
#include "scpi_test_client.h"
#include "sim/pty_server.h"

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

#include <iostream>

namespace {

WaveformDefinition FifthHarmonic()
{
    WaveformDefinition def;
    def.m_fNormalScale[0][4] = 10;
    def.m_fFrequency = 50;
    return def;
}

class ScpiPlan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("plans"));
        std::string strError;
        ASSERT_TRUE(m_pty.Open(strError)) << strError;
        ASSERT_TRUE(m_pty.Start());
        ASSERT_EQ(SaveDefinitionFile(PlanPath("reference.ini").toStdString(), WaveformDefinition()),
                  frOk);
        ASSERT_EQ(SaveDefinitionFile(PlanPath("fifth.ini").toStdString(), FifthHarmonic()), frOk);
    }

    void TearDown() override
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(kDeadlineMs);
        }
        if (HasFailure()) {
            std::cerr << "serve's standard error:\n"
                      << m_server.readAllStandardError().right(4000).toStdString()
                      << "\nrequests:\n";
            for (const std::string& strRequest : m_generator.DescribeLog())
                std::cerr << "  " << strRequest << "\n";
        }
        m_pty.Close();
    }

    // quarvexctl serve on a free port, reading plans from plans/ unless told otherwise; once
    // its opening of the port has been answered, the generator's log is cleared.
    quint16 StartServer(const QStringList& arServeOptions)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_dir.path());
        environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        m_server.setProcessEnvironment(environment);
        m_server.start(QUARVEXCTL_PATH,
                       QStringList{"--port", QString::fromStdString(m_pty.SlavePath()), "serve",
                                   "--listen", "127.0.0.1:0"} +
                           arServeOptions);
        const QDeadlineTimer deadline(kDeadlineMs);
        while (!m_server.canReadLine() && !deadline.hasExpired() &&
               m_server.state() != QProcess::NotRunning)
            m_server.waitForReadyRead(100);
        const QRegularExpressionMatch match =
            QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)$")
                .match(QString::fromUtf8(m_server.readLine()).trimmed());
        EXPECT_TRUE(match.hasMatch());
        const quint16 nPort = static_cast<quint16>(match.captured(1).toUInt());
        CClient opener(nPort);
        EXPECT_EQ(opener.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
        m_generator.ClearLog();
        return nPort;
    }
    quint16 StartServer() { return StartServer({"--plans", m_dir.filePath("plans")}); }

    QString PlanPath(const QString& strName) const { return m_dir.filePath("plans/" + strName); }

    void WriteText(const QString& strPath, const QByteArray& text)
    {
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // PLAN:STATe? until the plan is no longer running; the last answer.
    static QByteArray WaitForPlanEnd(CClient& client)
    {
        const QDeadlineTimer deadline(kDeadlineMs);
        QByteArray state = client.Query("PLAN:STAT?");
        while (state.startsWith("RUNN") && !deadline.hasExpired())
            state = client.Query("PLAN:STAT?");
        return state;
    }

    static QJsonObject Report(CClient& client)
    {
        return QJsonDocument::fromJson(client.Query("PLAN:REP?")).object();
    }

    QTemporaryDir m_dir;
    CVirtualGenerator m_generator;
    CPtyServer m_pty{m_generator};
    QProcess m_server;
};

const QByteArray kTwoSteps = "title = \"two\"\nfrequency = 50\n\n"
                             "[[step]]\nname = \"reference\"\nfile = \"reference.ini\"\n"
                             "seconds = 0\n\n"
                             "[[step]]\nname = \"fifth \\\"5\\\"\"\nfile = \"fifth.ini\"\n"
                             "seconds = 0\n";

TEST_F(ScpiPlan, TwoStepsRunToDoneWithTheRunsRecord)
{
    WriteText(PlanPath("two.toml"), kTwoSteps);
    CClient client(StartServer());
    EXPECT_EQ(client.Query("PLAN:STAT?"), "IDLE,0,0,\"\"");
    client.Send("PLAN:STAR \"two.toml\"\n");
    EXPECT_EQ(WaitForPlanEnd(client), "DONE,2,2,\"fifth \"\"5\"\"\"");
    EXPECT_EQ(client.Query("SYST:ERR?"), "0,\"No error\"");
    EXPECT_EQ(client.Query("STAT:OPER:COND?"), "0");

    const QJsonObject report = Report(client);
    EXPECT_EQ(report["outcome"].toString(), "done");
    EXPECT_EQ(report["port"].toString().toStdString(), m_pty.SlavePath());
    EXPECT_EQ(report["firmware_version"].toString(), "1.5");
    EXPECT_EQ(report["calibration_sha256"].toString().size(), 64);
    const QJsonArray steps = report["steps"].toArray();
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0]["name"].toString(), "reference");
    EXPECT_EQ(steps[1]["name"].toString(), "fifth \"5\"");
    EXPECT_NE(steps[0]["preset"].toInt(), steps[1]["preset"].toInt());
    for (const QJsonValue& step : steps) {
        EXPECT_TRUE(step["written"].toBool());
        EXPECT_TRUE(step["verified"].toBool());
        EXPECT_EQ(step["samples_sha256"].toString().size(), 64);
    }
    // What the generator holds afterwards is what the record says was played last.
    EXPECT_EQ(client.Query("PRES?"), QByteArray::number(steps[1]["preset"].toInt()));
}

// While a plan plays its step, another client's status queries are answered at once and its
// device commands are refused, not slipped in between the plan's; PLAN:STOP ends the plan and
// the generator is the clients' again.
TEST_F(ScpiPlan, OthersAreAnsweredAndRefusedUntilTheStop)
{
    WriteText(PlanPath("long.toml"), "title = \"long\"\n\n[[step]]\nname = \"soak\"\n"
                                     "file = \"fifth.ini\"\nseconds = 3600\n");
    const quint16 nPort = StartServer();
    CClient runner(nPort);
    CClient other(nPort);
    runner.Send("PLAN:STAR \"long.toml\"\n");
    ASSERT_EQ(runner.Query("PLAN:STAT?"), "RUNN,1,1,\"soak\"");

    // Playing: the plan runs, nothing is transferred.
    const QDeadlineTimer deadline(kDeadlineMs);
    QByteArray operation = other.Query("STAT:OPER:COND?");
    while (operation != "16384" && !deadline.hasExpired())
        operation = other.Query("STAT:OPER:COND?");
    EXPECT_EQ(operation, "16384");
    EXPECT_EQ(other.Query("TRAN:PROG?;PLAN:STAT?"), "0,0;RUNN,1,1,\"soak\"");
    EXPECT_EQ(other.Query("PRES 3;*OPC?"), "1");
    const QByteArray error = other.Query("SYST:ERR?");
    EXPECT_TRUE(error.startsWith("-221,\"Settings conflict;")) << error.toStdString();
    EXPECT_TRUE(error.contains("test plan is running")) << error.toStdString();
    EXPECT_EQ(other.Query("PLAN:STAR \"long.toml\";SYST:ERR?").left(5), "-221,");
    EXPECT_EQ(other.Query("PLAN:REP?;SYST:ERR?").left(8), "\"\";-221,");

    other.Send("PLAN:STOP\n");
    EXPECT_EQ(WaitForPlanEnd(runner), "STOP,1,1,\"soak\"");
    EXPECT_EQ(runner.Query("STAT:OPER:COND?"), "0");
    const QJsonObject report = Report(runner);
    EXPECT_EQ(report["outcome"].toString(), "stopped");
    EXPECT_TRUE(report["reason"].toString().contains("PLAN:STOP"))
        << report["reason"].toString().toStdString();
    // The refused select was never sent: the generator still plays the plan's preset.
    const int nPlayed = report["steps"].toArray()[0].toObject()["preset"].toInt();
    EXPECT_NE(nPlayed, 3);
    EXPECT_EQ(other.Query("PRES?"), QByteArray::number(nPlayed));
    EXPECT_EQ(other.Query("PRES 3;*OPC?;SYST:ERR?"), "1;0,\"No error\"");
    EXPECT_EQ(other.Query("PRES?"), "3");
}

// A client steers the server's file reads only inside its --plans folder: a path that leaves
// it, by "..", as an absolute path or through a symbolic link, is refused and nothing is sent.
TEST_F(ScpiPlan, PathsOutsideThePlansFolderAreRefused)
{
    WriteText(m_dir.filePath("outside.toml"), kTwoSteps);
    ASSERT_TRUE(QFile::link(m_dir.filePath("outside.toml"), PlanPath("link.toml")));
    CClient client(StartServer());
    for (const QString& strPath : {QString("../outside.toml"), m_dir.filePath("outside.toml"),
                                   QString("link.toml"), QString("../plans-other/x.toml")}) {
        SCOPED_TRACE(strPath.toStdString());
        const QByteArray error = client.Query("PLAN:STAR \"" + strPath.toUtf8() + "\";:SYST:ERR?");
        EXPECT_TRUE(error.startsWith("-224,")) << error.toStdString();
        EXPECT_TRUE(error.contains("outside the plans folder")) << error.toStdString();
    }
    EXPECT_EQ(client.Query("PLAN:STAT?"), "IDLE,0,0,\"\"");
    EXPECT_EQ(client.Query("PLAN:REP?;SYST:ERR?").left(8), "\"\";-221,");
    EXPECT_TRUE(m_generator.DescribeLog().empty());
}

// A plan that cannot run names its first problem, and nothing is sent.
TEST_F(ScpiPlan, PlansThatCannotRunAreRefusedWithTheirFirstProblem)
{
    QByteArray wrong = kTwoSteps;
    wrong.replace("seconds = 0\n\n[[step]]", "seconds = 0\n\n[[step]]\nfrequency = 9999");
    WriteText(PlanPath("wrong.toml"), wrong);
    CClient client(StartServer());
    struct Case
    {
        const char* m_szPath;
        const char* m_szError;
        const char* m_szNamed;
    };
    for (const Case& test :
         {Case{"missing.toml", "-256,", "missing.toml"}, Case{"wrong.toml", "-224,", "step 2"},
          Case{"wrong.toml", "-224,", "frequency"}}) {
        SCOPED_TRACE(test.m_szNamed);
        const QByteArray error =
            client.Query(QByteArray("PLAN:STAR \"") + test.m_szPath + "\";:SYST:ERR?");
        EXPECT_TRUE(error.startsWith(test.m_szError)) << error.toStdString();
        EXPECT_TRUE(error.contains(test.m_szNamed)) << error.toStdString();
    }
    client.Send("PLAN:STAR two.toml\n");
    EXPECT_EQ(client.Query("SYST:ERR?").left(5), "-104,") << "a path is a quoted string";
    EXPECT_EQ(client.Query("PLAN:STAT?"), "IDLE,0,0,\"\"");
    EXPECT_TRUE(m_generator.DescribeLog().empty());
}

TEST_F(ScpiPlan, WithoutAPlansFolderPlansAreRefused)
{
    WriteText(PlanPath("two.toml"), kTwoSteps);
    CClient client(StartServer(QStringList{}));
    const QByteArray error =
        client.Query("PLAN:STAR \"" + PlanPath("two.toml").toUtf8() + "\";:SYST:ERR?");
    EXPECT_TRUE(error.startsWith("-221,")) << error.toStdString();
    EXPECT_TRUE(error.contains("--plans")) << error.toStdString();
    EXPECT_TRUE(m_generator.DescribeLog().empty());
}

} // namespace
