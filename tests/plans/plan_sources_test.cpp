// A step's waveform computed from a shape or fitted from a recording: the plan plays what
// `quarvexctl shape` and `fit` would write, and refuses what they refuse, naming step and key.
#include "plan_fixture.h"
#include "plans/plan_file.h"
#include "plans/sha256.h"
#include "recordings/recording_file.h"
#include "shapes/shape_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

class PlanSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files.WriteDefinition("a.ini", 100);
        // Four cycles of 50 Hz at 6400 samples a second, a fundamental with a fifth harmonic.
        std::string strCsv = "time,U1\n";
        // 6400 / 50 = 128 samples a cycle, so 512 samples are four cycles; the fifth harmonic is a
        // tenth of the fundamental.
        for (int i = 0; i < 512; ++i) {
            const double t = i / 6400.0, w = 2 * std::numbers::pi * 50;
            strCsv += std::to_string(t) + "," +
                      std::to_string(100 * std::sin(w * t) + 10 * std::sin(5 * w * t)) + "\n";
        }
        // Kept in a subfolder so the plan's relative path rec/scope.csv is resolved against the
        // plan's folder.
        m_files.WriteText("rec/scope.csv", strCsv);
    }

    PlanReading Read(const std::string& strSteps)
    {
        m_files.WriteText("plan.toml", "title = \"t\"\n" + strSteps);
        return ReadPlanFile(m_files.Path("plan.toml"));
    }

    CPlanFolder m_files;
};

// The SHA-256 of the definition file the tool would write for this definition.
std::string FileSha256(const WaveformDefinition& def)
{
    // Hashes the bytes DefinitionFileBytes gives for the definition, so no file has to be written
    // to compare.
    return Sha256Hex(DefinitionFileBytes(def));
}

TEST_F(PlanSources, AShapePlaysWhatTheShapeCommandWrites)
{
    // The channels are given once as a list and once as a comma-separated string; both must give
    // the same waveform.
    const PlanReading reading =
        Read("[[step]]\nname = \"Odd harmonics\"\nfrequency = 50\nseconds = 1\n"
             "shape = { kind = \"phase-fired\", channels = [\"I1\", \"I2\"], level = 50, "
             "angle = 90 }\n"
             "[[step]]\nname = \"Again\"\nfrequency = 50\nseconds = 1\n"
             "shape = { kind = \"phase-fired\", channels = \"I1,I2\", level = 50, angle = 90 }\n");
    ASSERT_TRUE(reading.m_plan) << reading.m_arProblems.front().Text();
    const Plan& plan = *reading.m_plan;
    ASSERT_EQ(plan.m_arWaveforms.size(), 1u); // the same shape twice is one waveform

    // The expected waveform is built the way the plan should build it: BuildShape on a reset
    // definition with the same kind, channels, level and frequency.
    WaveformDefinition base;
    ResetDefinition(base);
    ShapeRequest request;
    request.m_kind = ShapeKind::PhaseFired;
    request.m_arChannels = {chI1, chI2};
    request.m_fLevel = 50;
    request.m_fFrequency = 50;
    const ShapeResult expected = BuildShape(base, request);
    ASSERT_TRUE(expected.Ok());
    const PlanWaveform& waveform = plan.m_arWaveforms[0];
    EXPECT_EQ(waveform.m_strSourceSha256, FileSha256(expected.m_series.m_definition));
    EXPECT_EQ(waveform.m_strLabel, "shape phase-fired");
    const auto& source = std::get<ShapeSource>(waveform.m_source);
    // The figures kept with the source match those of the first channel BuildShape produced.
    EXPECT_NEAR(source.m_figures.m_fRmsErrorPercent,
                expected.m_series.m_arChannels[0].m_figures.m_fRmsErrorPercent, 1e-9);
    EXPECT_DOUBLE_EQ(plan.m_arSteps[0].m_fFrequency, 50);
}

TEST_F(PlanSources, ABurstSetsTheOutputFrequencyOfItsStep)
{
    const PlanReading reading =
        Read("frequency = 50\n[[step]]\nname = \"Sub-harmonics\"\nseconds = 1\n"
             "shape = { kind = \"burst\", channels = [\"I1\"], level = 50, on = 2, off = 2 }\n");
    ASSERT_TRUE(reading.m_plan) << reading.m_arProblems.front().Text();
    // A burst of 2 cycles on and 2 off at 50 Hz repeats every 4 cycles, so the step plays at 50 /
    // 4 = 12.5 Hz while the shape request keeps 50.
    EXPECT_DOUBLE_EQ(reading.m_plan->m_arSteps[0].m_fFrequency, 12.5);
    const auto& source = std::get<ShapeSource>(reading.m_plan->m_arWaveforms[0].m_source);
    EXPECT_DOUBLE_EQ(source.m_request.m_fFrequency.value_or(0), 50);
}

TEST_F(PlanSources, ARecordingPlaysWhatTheFitWrites)
{
    const PlanReading reading =
        Read("[[step]]\nname = \"Field\"\nseconds = 1\n"
             "recording = { file = \"rec/scope.csv\", map = \"U1=V1\", cycle = 1, scale = 0.5 }\n");
    ASSERT_TRUE(reading.m_plan) << reading.m_arProblems.front().Text();
    // The same fit done directly: U1 mapped to V1, starting at cycle 1, every scale 0.5.
    const RecordingRead read = ReadRecordingFile(m_files.Path("rec/scope.csv").string());
    ASSERT_TRUE(read.Ok());
    RecordingFitParameters params;
    params.m_mappings = {{"U1", chV1}};
    params.m_nFirstCycle = 1;
    params.m_fScale.fill(0.5);
    const RecordingFitResult fit = FitRecording(*read.m_recording, params);
    ASSERT_TRUE(fit.Ok());
    const PlanWaveform& waveform = reading.m_plan->m_arWaveforms[0];
    EXPECT_EQ(waveform.m_strSourceSha256, FileSha256(fit.m_fit->m_definition));
    const auto& source = std::get<RecordingSource>(waveform.m_source);
    // The line frequency was measured from the recording's cycles rather than given in the plan.
    EXPECT_TRUE(source.m_bFrequencyMeasured);
    EXPECT_NEAR(source.m_fLineFrequency, 50, 0.01);
    // Harmonic 5 at a tenth of the fundamental, 100 units at 0.5 percent a unit.
    EXPECT_NEAR(waveform.m_def.m_fNormalScale[chV1][0], 50, 0.05);
    EXPECT_NEAR(waveform.m_def.m_fNormalScale[chV1][4], 5, 0.05);
}

struct BadSource
{
    const char* m_szName;
    std::string m_strSource;
    std::string m_strProblem; // how the first problem's text starts
};

// Reuses the PlanSources fixture, so the recording and a.ini exist for every case.
class PlanSourceRefused : public PlanSources, public ::testing::WithParamInterface<BadSource>
{
};

TEST_P(PlanSourceRefused, NamesTheStepTheKeyAndTheReason)
{
    const PlanReading reading =
        Read("[[step]]\nname = \"s\"\nseconds = 1\n" + GetParam().m_strSource + "\n");
    EXPECT_FALSE(reading.m_plan);
    ASSERT_FALSE(reading.m_arProblems.empty());
    const std::string strText = reading.m_arProblems.front().Text();
    // Only the start is compared, since some reasons continue with text from the shape builder or
    // the recording reader.
    EXPECT_EQ(strText.substr(0, GetParam().m_strProblem.size()), GetParam().m_strProblem)
        << strText;
}

// Left open so each case can append one more key and close the brace.
const std::string kShape = "shape = { kind = \"harmonic\", channels = [\"V1\"], level = 90";

// Covers sources that are not tables or lack a required key, unknown kinds, keys and channels,
// keys of another shape kind, values out of range, paths that are absolute or leave the plan's
// folder, and files that cannot be read. Each case's m_szName becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanSourceRefused,
    ::testing::Values(
        BadSource{"ShapeNotATable", "shape = \"sine\"",
                  "line 5: step 1 \"s\": shape: is not a table"},
        BadSource{"UnknownShape", "shape = { kind = \"saw\", channels = [\"V1\"], level = 50 }",
                  "line 5: step 1 \"s\": shape.kind: \"saw\" is no shape"},
        BadSource{"UnknownShapeKey", kShape + ", colour = 1 }",
                  "line 5: step 1 \"s\": shape.colour: is not a key of a shape"},
        BadSource{"OptionOfAnotherShape", kShape + ", angle = 90 }",
                  "line 5: step 1 \"s\": shape.angle: does not apply to harmonic"},
        BadSource{"NoChannels", "shape = { kind = \"sine\", level = 50 }",
                  "line 5: step 1 \"s\": shape.channels: is missing"},
        BadSource{"UnknownChannel", "shape = { kind = \"sine\", channels = [\"V4\"], level = 5 }",
                  "line 5: step 1 \"s\": shape.channels: takes V1 V2 V3 VN I1 I2 I3 IN, not 'V4'"},
        BadSource{"OrderNotWhole", kShape + ", order = 5.5 }",
                  "line 5: step 1 \"s\": shape.order: is not a whole number"},
        BadSource{"PeakOutOfRange", kShape + ", percent = 60 }", "line 5: step 1 \"s\": shape: "},
        BadSource{"SpectrumWithoutTable",
                  "shape = { kind = \"spectrum\", channels = [\"V1\"], level = 5 }",
                  "line 5: step 1 \"s\": shape.table: is missing"},
        BadSource{"TableOutsideTheFolder",
                  "shape = { kind = \"spectrum\", channels = [\"V1\"], level = 5, "
                  "table = \"../t.csv\" }",
                  "line 5: step 1 \"s\": shape.table: \"../t.csv\" lies outside the plan's "
                  "folder"},
        BadSource{"BaseNotThere", kShape + ", base = \"none.ini\" }",
                  "line 5: step 1 \"s\": shape.base: cannot read "},
        BadSource{"RecordingWithoutMap", "recording = { file = \"rec/scope.csv\" }",
                  "line 5: step 1 \"s\": recording.map: is missing"},
        BadSource{"RecordingBadMap", "recording = { file = \"rec/scope.csv\", map = \"U1\" }",
                  "line 5: step 1 \"s\": recording.map: takes NAME=CH with CH one of"},
        BadSource{"RecordingUnknownChannel",
                  "recording = { file = \"rec/scope.csv\", map = \"U7=V1\" }",
                  "line 5: step 1 \"s\": recording: rec/scope.csv: "},
        BadSource{"RecordingBadValues",
                  "recording = { file = \"rec/scope.csv\", map = \"U1=V1\", values = \"raw\" }",
                  "line 5: step 1 \"s\": recording.values: is \"stored\", \"primary\" or "
                  "\"secondary\", not \"raw\""},
        BadSource{"RecordingAbsolute", "recording = { file = \"/etc/passwd\", map = \"U1=V1\" }",
                  "line 5: step 1 \"s\": recording.file: \"/etc/passwd\" is not relative"},
        BadSource{"RecordingNotThere", "recording = { file = \"none.csv\", map = \"U1=V1\" }",
                  "line 5: step 1 \"s\": recording.file: "}),
    [](const ::testing::TestParamInfo<BadSource>& info) { return info.param.m_szName; });

} // namespace
