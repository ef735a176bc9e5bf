/*
 * Checks reading of TOML test plans. Each test writes definition files and a plan text into a
 * CPlanFolder, then ReadPlanFile returns a PlanReading with a Plan when the text is accepted and
 * problems otherwise. Accepted plans are checked for steps taking the plan's defaults, one
 * waveform per distinct file, preset 7 as a separate inrush waveform, and repeat multiplying the
 * run. A table of refused plans checks that the first problem's text starts with the line, step,
 * key and reason. Further tests cover a wrong last step, a malformed definition file and a missing
 * plan file.
 */
#include "plan_fixture.h"
#include "plans/plan_file.h"

#include <gtest/gtest.h>

namespace {

class PlanFile : public ::testing::Test
{
protected:
    // Every test, including the refused cases, has a.ini, b.ini and sub/c.ini at fundamental
    // scales 100, 80 and 60.
    void SetUp() override
    {
        m_files.WriteDefinition("a.ini", 100);
        m_files.WriteDefinition("b.ini", 80);
        m_files.WriteDefinition("sub/c.ini", 60);
    }

    PlanReading Read(const std::string& strText)
    {
        // The plan is rewritten as plan.toml for every call, so relative step files resolve from
        // the fixture's folder.
        m_files.WriteText("plan.toml", strText);
        return ReadPlanFile(m_files.Path("plan.toml"));
    }

    CPlanFolder m_files;
};

TEST_F(PlanFile, ReadsTitleStepsAndDefaults)
{
    const PlanReading reading = Read(R"(title = "Meter class 1"
frequency = 60
repeat = 2

[[step]]
name = "Reference"
file = "a.ini"
seconds = 10

[[step]]
name = "Harmonics"
file = "sub/c.ini"
preset = 3
frequency = 50.5
seconds = 0
trigger = true
verify = false

[[step]]
name = "Reference again"
file = "./a.ini"
seconds = 2.5
)");
    // On failure, the first problem's text explains why the plan was refused.
    ASSERT_TRUE(reading.m_plan) << reading.m_arProblems.front().Text();
    const Plan& plan = *reading.m_plan;
    EXPECT_EQ(plan.m_strTitle, "Meter class 1");
    EXPECT_EQ(plan.m_nRepeat, 2);
    // A SHA-256 written in hex is 64 characters.
    EXPECT_EQ(plan.m_strSha256.size(), 64u);
    ASSERT_EQ(plan.m_arSteps.size(), 3u);
    // "a.ini" and "./a.ini" name one file, so both steps share one waveform index.
    EXPECT_EQ(plan.m_arWaveforms.size(), 2u); // a.ini twice is one waveform
    EXPECT_EQ(plan.m_arSteps[0].m_nWaveform, plan.m_arSteps[2].m_nWaveform);
    // A step without its own frequency takes the plan's default of 60 Hz.
    EXPECT_DOUBLE_EQ(plan.m_arSteps[0].m_fFrequency, 60); // the plan's default
    EXPECT_DOUBLE_EQ(plan.m_arSteps[1].m_fFrequency, 50.5);
    EXPECT_EQ(plan.m_arSteps[1].m_nPreset, 3);
    EXPECT_TRUE(plan.m_arSteps[1].m_bTrigger);
    EXPECT_FALSE(plan.m_arSteps[1].m_bVerify);
    EXPECT_TRUE(plan.m_arSteps[0].m_bVerify);
    EXPECT_DOUBLE_EQ(plan.m_arSteps[2].m_fSeconds, 2.5);
    // m_nWaveform indexes m_arWaveforms. Step 2's waveform is sub/c.ini, written at 60.
    EXPECT_DOUBLE_EQ(plan.m_arWaveforms[plan.m_arSteps[1].m_nWaveform].m_def.m_fNormalScale[0][0],
                     60);
    // Three steps played twice give six run steps.
    EXPECT_EQ(RunStepCount(plan), 6u);
}

TEST_F(PlanFile, WithoutAnyFrequencyAStepTakesItsFiles)
{
    // The third argument is the frequency stored in the definition. With no frequency in the plan
    // or the step, the step uses it.
    m_files.WriteDefinition("d.ini", 100, 300);
    const PlanReading reading = Read("title = \"t\"\n[[step]]\nname = \"n\"\nfile = \"d.ini\"\n"
                                     "seconds = 1\n");
    ASSERT_TRUE(reading.m_plan) << reading.m_arProblems.front().Text();
    EXPECT_DOUBLE_EQ(reading.m_plan->m_arSteps[0].m_fFrequency, 300);
}

TEST_F(PlanFile, PresetSevenPlaysTheInrushSequenceAsAWaveformOfItsOwn)
{
    const PlanReading reading = Read("title = \"t\"\n"
                                     "[[step]]\nname = \"x\"\nfile = \"a.ini\"\nseconds = 1\n"
                                     "[[step]]\nname = \"y\"\nfile = \"a.ini\"\npreset = 7\n"
                                     "seconds = 1\n");
    // The same file under preset 7 becomes a second waveform marked as inrush rather than sharing
    // the first.
    ASSERT_TRUE(reading.m_plan);
    ASSERT_EQ(reading.m_plan->m_arWaveforms.size(), 2u);
    EXPECT_FALSE(reading.m_plan->m_arWaveforms[0].m_bInrush);
    EXPECT_TRUE(reading.m_plan->m_arWaveforms[1].m_bInrush);
}

struct BadPlan
{
    const char* m_szName;
    std::string m_strText;
    std::string m_strProblem; // how the first problem's text starts (its system text follows)
};

const std::string kHead = "title = \"t\"\n";
const std::string kStep = "[[step]]\nname = \"s\"\nfile = \"a.ini\"\nseconds = 1\n";

// Inherits the fixture, so a.ini exists and only the named fault refuses each plan.
class PlanRefused : public PlanFile, public ::testing::WithParamInterface<BadPlan>
{
};

TEST_P(PlanRefused, NamesTheStepTheKeyAndTheReason)
{
    const PlanReading reading = Read(GetParam().m_strText);
    EXPECT_FALSE(reading.m_plan);
    ASSERT_FALSE(reading.m_arProblems.empty());
    const std::string strText = reading.m_arProblems.front().Text();
    // Only the start is compared, because some reasons continue with system text.
    EXPECT_EQ(strText.substr(0, GetParam().m_strProblem.size()), GetParam().m_strProblem)
        << strText;
    EXPECT_GT(strText.size(), GetParam().m_strProblem.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRefused,
    ::testing::Values(
        BadPlan{"ParseError", "title = \"t\"\n[[step]\n", "line 2: " /* completed below */},
        BadPlan{"UnknownPlanKey", kHead + "colour = 1\n" + kStep,
                "line 2: colour: is not a key of a plan"},
        BadPlan{"UnknownStepKey", kHead + kStep + "volume = 3\n",
                "line 6: step 1 \"s\": volume: is not a key of a step"},
        BadPlan{"MissingTitle", kStep, "line 1: title: is missing"},
        BadPlan{"TitleNotAString", "title = 5\n" + kStep, "line 1: title: is not a string"},
        BadPlan{"NoSteps", kHead, "line 1: step: is missing: a plan plays at least one [[step]]"},
        BadPlan{"RepeatZero", kHead + "repeat = 0\n" + kStep,
                "line 2: repeat: 0 is outside 1 ... 10000"},
        BadPlan{"RunTooLong",
                kHead + "repeat = 10000\n" + kStep + kStep + kStep + kStep + kStep + kStep + kStep +
                    kStep + kStep + kStep + kStep,
                "line 1: repeat: the run would play 110000 steps, more than 100000"},
        BadPlan{"RepeatNotWhole", kHead + "repeat = 1.5\n" + kStep,
                "line 2: repeat: is not a whole number"},
        BadPlan{"DefaultFrequencyTooHigh", kHead + "frequency = 600\n" + kStep,
                "line 2: frequency: Frequency 600 Hz is above the highest the generator holds, "
                "511.99 Hz."},
        BadPlan{"NoName", kHead + "[[step]]\nfile = \"a.ini\"\nseconds = 1\n",
                "line 2: step 1: name: is missing"},
        BadPlan{"NoSource", kHead + "[[step]]\nname = \"s\"\nseconds = 1\n",
                "line 2: step 1 \"s\": file: no waveform: give one of file, shape or recording"},
        BadPlan{"TwoSources", kHead + kStep + "shape = { kind = \"sine\" }\n",
                "line 2: step 1 \"s\": file: more than one waveform: give one of file, shape or "
                "recording"},
        BadPlan{"NoSeconds", kHead + "[[step]]\nname = \"s\"\nfile = \"a.ini\"\n",
                "line 2: step 1 \"s\": seconds: is missing"},
        BadPlan{"NegativeSeconds",
                kHead + "[[step]]\nname = \"s\"\nfile = \"a.ini\"\nseconds = -1\n",
                "line 5: step 1 \"s\": seconds: -1 is outside 0 ... 604800"},
        BadPlan{"SecondsNotANumber",
                kHead + "[[step]]\nname = \"s\"\nfile = \"a.ini\"\nseconds = \"ten\"\n",
                "line 5: step 1 \"s\": seconds: is not a number"},
        BadPlan{"PresetEight", kHead + kStep + "preset = 8\n",
                "line 6: step 1 \"s\": preset: is not a preset 1 ... 7"},
        BadPlan{"TriggerNotBoolean", kHead + kStep + "trigger = 1\n",
                "line 6: step 1 \"s\": trigger: is not true or false"},
        BadPlan{"FrequencyNaN", kHead + kStep + "frequency = nan\n",
                "line 2: step 1 \"s\": frequency: Frequency nan is not a number the generator can "
                "hold."},
        BadPlan{"FileOutsideTheFolder",
                kHead + "[[step]]\nname = \"s\"\nfile = \"../a.ini\"\nseconds = 1\n",
                "line 4: step 1 \"s\": file: \"../a.ini\" lies outside the plan's folder"},
        BadPlan{"FileAbsolute",
                kHead + "[[step]]\nname = \"s\"\nfile = \"/etc/passwd\"\nseconds = 1\n",
                "line 4: step 1 \"s\": file: \"/etc/passwd\" is not relative to the plan's "
                "folder"},
        BadPlan{"FileNotThere",
                kHead + "[[step]]\nname = \"s\"\nfile = \"none.ini\"\nseconds = 1\n",
                "line 4: step 1 \"s\": file: cannot read "}),
    [](const ::testing::TestParamInfo<BadPlan>& info) { return info.param.m_szName; });

// A wrong value in the last step refuses the whole plan: nothing of it is run.
TEST_F(PlanFile, AWrongValueInTheLastStepRefusesThePlanAndNamesTheStep)
{
    // Two valid steps come before a last step at 512 Hz, above the 511.99 Hz limit.
    const PlanReading reading = Read(kHead + kStep + kStep +
                                     "[[step]]\nname = \"last\"\nfile = \"b.ini\"\nseconds = 1\n"
                                     "frequency = 512\n");
    EXPECT_FALSE(reading.m_plan);
    // Only the wrong step adds a problem. Its location, key and reason are kept apart and joined
    // by Text().
    ASSERT_EQ(reading.m_arProblems.size(), 1u);
    EXPECT_EQ(reading.m_arProblems[0].m_strWhere, "step 3 \"last\"");
    EXPECT_EQ(reading.m_arProblems[0].m_strKey, "frequency");
    EXPECT_NE(reading.m_arProblems[0].m_strReason.find("511.99"), std::string::npos);
}

TEST_F(PlanFile, ADefinitionFileIsReadStrictly)
{
    m_files.WriteText("half.ini", std::string("\xFF\xFE", 2) + std::string("m\0=\0", 4));
    const PlanReading reading =
        Read(kHead + "[[step]]\nname = \"s\"\nfile = \"half.ini\"\nseconds = 1\n");
    EXPECT_FALSE(reading.m_plan);
    ASSERT_FALSE(reading.m_arProblems.empty());
    EXPECT_EQ(reading.m_arProblems[0].m_strKey, "file");
    EXPECT_NE(reading.m_arProblems[0].m_strReason.find("half.ini: line 1"), std::string::npos)
        << reading.m_arProblems[0].Text();
}

TEST_F(PlanFile, APlanThatCannotBeReadSaysWhy)
{
    const PlanReading reading = ReadPlanFile(m_files.Path("absent.toml"));
    EXPECT_FALSE(reading.m_plan);
    ASSERT_EQ(reading.m_arProblems.size(), 1u);
    // With no line to point at, the text is only the reason followed by the system's error text.
    EXPECT_EQ(reading.m_arProblems[0].Text(), "cannot read: No such file or directory");
}

} // namespace
