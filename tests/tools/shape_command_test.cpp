// quarvexctl shape in process: the definition file it writes, the figures it prints (text and
// JSON) against what the synthesis plays of that very file, and its refusals.
#include "files/definition_file.h"
#include "files/line_list.h"
#include "measure/waveform_measurement.h"
#include "tools/command_line.h"
#include "tools/exit_codes.h"
#include "tools/interrupt_guard.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_synthesizer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;

struct CommandRun
{
    int m_nExit = -1;
    std::string m_strOut;
    std::string m_strErr;
};

class ShapeCommandTest : public ::testing::Test
{
protected:
    CommandRun Run(const QStringList& arguments)
    {
        CommandRun run;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        run.m_nExit = RunCommandLine(QStringList{"shape"} + arguments);
        run.m_strOut = ::testing::internal::GetCapturedStdout();
        run.m_strErr = ::testing::internal::GetCapturedStderr();
        return run;
    }

    QJsonObject Json(const CommandRun& run)
    {
        QJsonParseError error;
        const QJsonObject root =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.m_strOut), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.m_strOut;
        return root;
    }

    WaveformDefinition Load(const QString& path)
    {
        CLineList lines;
        EXPECT_EQ(ReadDefinitionFile(path.toStdString(), lines), frOk);
        WaveformDefinition def;
        LoadDefinition(def, lines);
        return def;
    }

    QString Output() const { return m_dir.filePath("shape.ini"); }

    QString WriteText(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    CInterruptGuard m_guard;
    QTemporaryDir m_dir;
};

// The current of a thyristor fired at 90 degrees, at the 128 instants, the mean at the jumps.
double PhaseFiredAt(int i)
{
    const int q = i % 64; // instants of a half cycle
    if (q < 32)
        return 0.0;
    const double value = std::sin(2 * kPi * i / 128);
    return q == 32 ? value / 2 : value;
}

// The acceptance case from end to end: the figures printed are those of the written file as
// the synthesis plays it, computed here from the file read back.
TEST_F(ShapeCommandTest, PrintsTheFiguresOfWhatTheWrittenFilePlays)
{
    const CommandRun run = Run({"phase-fired", "--angle", "90", "--channel", "I1", "--level", "50",
                                "-o", Output(), "--json"});
    ASSERT_EQ(run.m_nExit, kExitOk) << run.m_strErr;
    const QJsonObject root = Json(run);
    const WaveformDefinition def = Load(Output());
    CWaveformSynthesizer synthesizer;
    std::array<double, 128> played{};
    double peak = 0;
    for (int i = 0; i < 128; ++i) {
        played[i] =
            (synthesizer.ComputeSample(def, CalibrationTable(), chI1, i, false, false) - 32000.0) /
            300;
        peak = std::max(peak, std::abs(played[i]));
    }
    std::complex<double> p1 = 0, x1 = 0;
    for (int i = 0; i < 128; ++i) {
        p1 += played[i] * std::polar(1.0, -2 * kPi * i / 128);
        x1 += PhaseFiredAt(i) * std::polar(1.0, -2 * kPi * i / 128);
    }
    const double g = std::abs(p1) / std::abs(x1);
    double error = 0, ideal = 0;
    for (int i = 0; i < 128; ++i) {
        error += std::pow(played[i] - g * PhaseFiredAt(i), 2);
        ideal += std::pow(g * PhaseFiredAt(i), 2);
    }
    const double rmsError = 100 * std::sqrt(error / ideal);
    // The same sums in another order: equal to rounding.
    EXPECT_NEAR(root["rms_error_percent"].toDouble(), rmsError, 1e-7);
    EXPECT_NEAR(rmsError, 1.90, 0.2);
    EXPECT_DOUBLE_EQ(root["peak_percent"].toDouble(), peak);
    // THD as the Measurements window and analyze read the same file.
    CWaveformMeter meter;
    const WaveformMeasurement measured = meter.Measure(def, CalibrationTable());
    EXPECT_NEAR(root["thd_percent"].toDouble(), *measured.m_arCycles[0].m_arChannels[chI1].m_fThd,
                1e-9);
    const QJsonArray channels = root["channels"].toArray();
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(channels[0]["channel"].toString(), "I1");
    EXPECT_EQ(channels[0]["clipped_instants"].toInt(), 0);
}

TEST_F(ShapeCommandTest, BurstSetsAQuarterOfTheFrequencyAndSaysSo)
{
    const CommandRun run = Run({"burst", "--on", "2", "--off", "2", "--channel", "I1", "--channel",
                                "I2", "--level", "40", "--frequency", "50", "-o", Output()});
    ASSERT_EQ(run.m_nExit, kExitOk) << run.m_strErr;
    EXPECT_NE(run.m_strOut.find("output frequency 12.5 Hz"), std::string::npos) << run.m_strOut;
    EXPECT_NE(run.m_strOut.find("plays as harmonic 4"), std::string::npos) << run.m_strOut;
    EXPECT_NE(run.m_strOut.find("I2: rms error"), std::string::npos) << run.m_strOut;
    const WaveformDefinition def = Load(Output());
    EXPECT_EQ(def.m_fFrequency, 12.5);
    EXPECT_EQ(def.m_fNormalScale[chI1][3], 40.0);
}

TEST_F(ShapeCommandTest, ASpectrumTableIsReadAndABadLineNamed)
{
    const QString good = WriteText("good.csv", "order,percent,phase\n5,10,0\n7,5,180\n");
    const CommandRun run =
        Run({"spectrum", "--table", good, "--channel", "V1", "--level", "90", "-o", Output()});
    ASSERT_EQ(run.m_nExit, kExitOk) << run.m_strErr;
    EXPECT_EQ(Load(Output()).m_fNormalScale[chV1][4], 9.0);

    const QString bad = WriteText("bad.csv", "5,10\n64,1\n");
    const QString other = m_dir.filePath("other.ini");
    const CommandRun refused =
        Run({"spectrum", "--table", bad, "--channel", "V1", "--level", "90", "-o", other});
    EXPECT_EQ(refused.m_nExit, kExitUsage);
    EXPECT_NE(refused.m_strErr.find("bad.csv: line 2: "), std::string::npos) << refused.m_strErr;
    EXPECT_FALSE(QFile::exists(other));
}

TEST_F(ShapeCommandTest, ABaseDefinitionKeepsItsOtherChannels)
{
    ASSERT_EQ(Run({"sine", "--channel", "V1", "--level", "33", "-o", Output()}).m_nExit, kExitOk);
    const QString second = m_dir.filePath("second.ini");
    const CommandRun run = Run({"harmonic", "--order", "3", "--percent", "20", "--channel", "I1",
                                "--level", "10", "--base", Output(), "-o", second});
    ASSERT_EQ(run.m_nExit, kExitOk) << run.m_strErr;
    const WaveformDefinition def = Load(second);
    EXPECT_EQ(def.m_fNormalScale[chV1][0], 33.0);
    EXPECT_EQ(def.m_fNormalScale[chI1][2], 2.0);
}

struct RefusedCase
{
    const char* m_strName;
    QStringList m_arArguments;
    const char* m_strMessage;
};

class ShapeCommandRefusalTest : public ShapeCommandTest,
                                public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(ShapeCommandRefusalTest, ExitsWithTwoSaysWhyAndWritesNothing)
{
    const CommandRun run = Run(GetParam().m_arArguments + QStringList{"-o", Output()});
    EXPECT_EQ(run.m_nExit, kExitUsage);
    EXPECT_NE(run.m_strErr.find(GetParam().m_strMessage), std::string::npos) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find("quarvexctl shape: "), std::string::npos) << run.m_strErr;
    EXPECT_FALSE(QFile::exists(Output()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeCommandRefusalTest,
    testing::Values(
        RefusedCase{"NoKind", {"--channel", "V1", "--level", "1"}, "give the shape"},
        RefusedCase{
            "UnknownKind", {"sawtooth", "--channel", "V1", "--level", "1"}, "unknown shape"},
        RefusedCase{"NoChannel", {"sine", "--level", "1"}, "--channel"},
        RefusedCase{"BadChannel", {"sine", "--channel", "V4", "--level", "1"}, "not 'V4'"},
        RefusedCase{"NoLevel", {"sine", "--channel", "V1"}, "--level"},
        RefusedCase{
            "LevelWord", {"sine", "--channel", "V1", "--level", "lots"}, "--level takes a number"},
        RefusedCase{"OptionOfAnother",
                    {"sine", "--channel", "V1", "--level", "1", "--angle", "30"},
                    "--angle does not apply to sine"},
        RefusedCase{
            "SpectrumWithoutTable", {"spectrum", "--channel", "V1", "--level", "1"}, "--table"},
        RefusedCase{
            "Order64", {"harmonic", "--order", "64", "--channel", "V1", "--level", "1"}, "--order"},
        RefusedCase{
            "Clipping", {"phase-fired", "--channel", "I1", "--level", "90"}, "--level at most"},
        RefusedCase{"MissingBase",
                    {"sine", "--channel", "V1", "--level", "1", "--base", "/nonexistent/x.ini"},
                    "x.ini"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.m_strName; });

TEST_F(ShapeCommandTest, OutputMustBeAFile)
{
    const CommandRun run = Run({"sine", "--channel", "V1", "--level", "1", "-o", "-"});
    EXPECT_EQ(run.m_nExit, kExitUsage);
    EXPECT_NE(run.m_strErr.find("-o FILE"), std::string::npos) << run.m_strErr;
}

} // namespace
