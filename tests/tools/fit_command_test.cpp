// quarvexctl fit in process: the figures it prints, the definition it writes, and the refusals
// (a malformed recording names its file and line and writes nothing).
#include "tools/command_line.h"
#include "tools/exit_codes.h"
#include "tools/fit_command.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

const QString kData = QStringLiteral(RECORDINGS_TEST_DATA);

struct CommandRun
{
    int m_nExit = -1;
    std::string m_strOut;
    std::string m_strErr;
};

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

TEST(FitCommand, PrintsTheFiguresAsJsonAndWritesTheDefinition)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("fault.ini");
    const CommandRun run =
        RunQuarvexctl({"fit", kData + "/three_phase_1999.cfg", "--map", "VA=V1,VB=V2", "--map",
                       "4=I1", "--cycle", "1", "--cycles", "2", "-o", output, "--json"});
    ASSERT_EQ(run.m_nExit, kExitOk) << run.m_strErr;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.m_strOut)).object();
    for (const char* key : {"rms_error_percent", "peak_percent", "thd_percent", "residual_percent"})
        EXPECT_TRUE(json.value(key).isDouble()) << key;
    EXPECT_NEAR(json.value("frequency_hz").toDouble(), 50.0, 0.01);
    EXPECT_NEAR(json.value("peak_percent").toDouble(), 90.0, 0.5);
    const QJsonArray channels = json.value("channels").toArray();
    ASSERT_EQ(channels.size(), 3);
    EXPECT_EQ(channels[2].toObject().value("recorded").toString(), "IA");
    EXPECT_EQ(channels[2].toObject().value("channel").toString(), "I1");
    EXPECT_NEAR(channels[2].toObject().value("thd_percent").toDouble(), 25.0, 0.2);
    EXPECT_TRUE(QFile::exists(output));
}

TEST(FitCommand, AMalformedRecordingNamesItsLineAndWritesNothing)
{
    QTemporaryDir dir;
    QFile cfg(dir.filePath("bad.cfg"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("S,D,1999\r\n1,1A,0D\r\n1,U,,,V,1,0,0,-9,9,1,1,P\r\n50\r\n1\r\n1000,2\r\n"
              "01/01/2000,00:00:00.000000\r\n01/01/2000,00:00:00.000000\r\nASCII\r\n1\r\n");
    cfg.close();
    QFile dat(dir.filePath("bad.dat"));
    ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
    dat.write("1,0,1\r\n2,1000,one\r\n");
    dat.close();
    const QString output = dir.filePath("out.ini");
    const CommandRun run = RunQuarvexctl({"fit", cfg.fileName(), "--map", "U=V1", "-o", output});
    EXPECT_EQ(run.m_nExit, kExitUsage);
    EXPECT_NE(run.m_strErr.find("bad.dat:2: the value \"one\" of channel U is not a number"),
              std::string::npos)
        << run.m_strErr;
    EXPECT_FALSE(QFile::exists(output));
}

struct UsageCase
{
    const char* m_name;
    QStringList m_arguments;
    const char* m_messagePart;
};

class FitCommandUsage : public testing::TestWithParam<UsageCase>
{
};

TEST_P(FitCommandUsage, IsRefusedWithExitStatus2)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("out.ini");
    const CommandRun run = RunQuarvexctl(QStringList{"fit", kData + "/scope.csv"} +
                                         GetParam().m_arguments + QStringList{"-o", output});
    EXPECT_EQ(run.m_nExit, kExitUsage);
    EXPECT_NE(run.m_strErr.find(GetParam().m_messagePart), std::string::npos) << run.m_strErr;
    EXPECT_FALSE(QFile::exists(output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitCommandUsage,
    testing::Values(
        UsageCase{"NoMap", {}, "--map is needed"},
        UsageCase{"MapWithoutChannel", {"--map", "U1"}, "--map takes NAME=CH"},
        UsageCase{"MapToNoChannel", {"--map", "U1=X9"}, "--map takes NAME=CH"},
        UsageCase{"UnknownRecordedChannel", {"--map", "U7=V1"}, "no channel \"U7\""},
        UsageCase{"NegativeCycle", {"--map", "U1=V1", "--cycle", "-1"}, "--cycle takes"},
        UsageCase{"NoCycles", {"--map", "U1=V1", "--cycles", "0"}, "--cycles takes"},
        UsageCase{"ScaleOfNoKind", {"--map", "U1=V1", "--scale", "W=2"}, "--scale takes"},
        UsageCase{"ZeroFrequency", {"--map", "U1=V1", "--frequency", "0"}, "--frequency takes"},
        UsageCase{
            "BothKinds", {"--map", "U1=V1", "--primary", "--secondary"}, "exclude each other"},
        UsageCase{"PrimaryOfACsv", {"--map", "U1=V1", "--primary"}, "no usable transformer ratio"},
        UsageCase{"CycleBeyondTheRecord", {"--map", "U1=V1", "--cycle", "4"}, "whole cycles"}),
    [](const auto& info) { return std::string(info.param.m_name); });

} // namespace
