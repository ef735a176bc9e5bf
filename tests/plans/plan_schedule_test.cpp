#include "plan_fixture.h"
#include "plans/plan_schedule.h"
#include "plans/wire_time.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A plan of steps given as "file[:preset]" with one second each.
class PlanSchedule : public ::testing::Test
{
protected:
    Plan MakePlan(const std::vector<std::string>& arSteps, int nRepeat = 1)
    {
        std::string strText = "title = \"t\"\nrepeat = " + std::to_string(nRepeat) + "\n";
        for (const std::string& strStep : arSteps) {
            const std::size_t nColon = strStep.find(':');
            const std::string strFile = strStep.substr(0, nColon);
            if (!std::filesystem::exists(m_files.Path(strFile)))
                m_files.WriteDefinition(strFile, 10.0 + static_cast<double>(strFile[0]));
            strText +=
                "[[step]]\nname = \"" + strStep + "\"\nfile = \"" + strFile + "\"\nseconds = 1\n";
            if (nColon != std::string::npos)
                strText += "preset = " + strStep.substr(nColon + 1) + "\n";
        }
        m_files.WriteText("plan.toml", strText);
        PlanReading reading = ReadPlanFile(m_files.Path("plan.toml"));
        EXPECT_TRUE(reading.m_plan) << reading.m_arProblems.front().Text();
        return reading.m_plan ? *reading.m_plan : Plan{};
    }

    // "p<preset>" per step, with "w<preset>" before it for each write placed there.
    static std::string Layout(const Schedule& schedule)
    {
        std::ostringstream text;
        for (const ScheduledStep& step : schedule.m_arSteps) {
            for (const ScheduledWrite& write : step.m_arWrites)
                text << "w" << write.m_nPreset << " ";
            text << "p" << step.m_nPreset << " ";
        }
        return text.str();
    }

    CPlanFolder m_files;
};

TEST_F(PlanSchedule, FewWaveformsAreEachWrittenOnceBeforeTheFirstStep)
{
    const Plan plan = MakePlan({"a", "b", "c", "a", "b", "c", "a", "c", "b", "a"});
    const Schedule schedule = MakeSchedule(plan);
    EXPECT_EQ(schedule.m_nWrites, 3u);
    EXPECT_EQ(Layout(schedule), "w1 w2 w3 p1 p2 p3 p1 p2 p3 p1 p3 p2 p1 ");
    EXPECT_TRUE(schedule.m_arSteps[0].m_bWritten);
    EXPECT_FALSE(schedule.m_arSteps[3].m_bWritten);
    EXPECT_TRUE(schedule.m_arSteps[0].m_arWrites[0].m_bReadsCalibration);
    EXPECT_FALSE(schedule.m_arSteps[0].m_arWrites[1].m_bReadsCalibration);
}

TEST_F(PlanSchedule, RepeatingWritesNothingAgain)
{
    const Plan plan = MakePlan({"a", "b"}, 3);
    const Schedule schedule = MakeSchedule(plan);
    EXPECT_EQ(schedule.m_nWrites, 2u);
    EXPECT_EQ(Layout(schedule), "w1 w2 p1 p2 p1 p2 p1 p2 ");
    EXPECT_EQ(schedule.m_arSteps[4].m_nRound, 2);
}

// Six waveforms over five free presets: f takes the preset of the one needed furthest ahead,
// rewritten just before the step that needs it.
TEST_F(PlanSchedule, MoreWaveformsThanPresetsRewriteTheOneNeededFurthestAheadAsLateAsPossible)
{
    const Plan plan = MakePlan({"a", "b", "c", "d", "e", "f", "a", "b", "c", "e", "d"});
    const Schedule schedule = MakeSchedule(plan);
    // f takes preset 4 (d, needed last); d comes back just before the last step, when no
    // waveform is needed again, into the preset needed least recently (f's).
    EXPECT_EQ(Layout(schedule), "w1 w2 w3 w4 w5 p1 p2 p3 p4 p5 w4 p4 p1 p2 p3 p5 w4 p4 ");
    EXPECT_EQ(schedule.m_nWrites, 7u);
}

TEST_F(PlanSchedule, PresetsAskedForAreKeptOutOfTheRunnersChoice)
{
    const Plan plan = MakePlan({"a:1", "b", "c:7", "b"});
    const Schedule schedule = MakeSchedule(plan);
    EXPECT_EQ(Layout(schedule), "w1 w2 w7 p1 p2 p7 p2 ");
}

TEST_F(PlanSchedule, AnAskedPresetHoldingAnotherWaveformIsRewrittenBeforeItsStep)
{
    const Plan plan = MakePlan({"a:2", "b:2", "a:2"});
    const Schedule schedule = MakeSchedule(plan);
    EXPECT_EQ(Layout(schedule), "w2 p2 w2 p2 w2 p2 ");
}

// The wire time of a write, counted frame by frame at 10 bits a character: presets 1 ... 6
// carry 16 sample pages and 17 block pages, each page after a page-register write.
TEST_F(PlanSchedule, WireTimesFollowTheFramesOfEachTransfer)
{
    EXPECT_EQ(RegisterWriteCharacters(), 23 + 17);
    const std::int64_t nPageWrite = RegisterWriteCharacters() + 531 + 17;
    const std::int64_t nPageRead = RegisterWriteCharacters() + 17 + 523;
    EXPECT_EQ(PresetWriteCharacters(1), 6 * 40 + 33 * nPageWrite);
    EXPECT_EQ(PresetWriteCharacters(7), 6 * 40 + (128 + 17) * nPageWrite);
    EXPECT_EQ(PresetReadBackCharacters(2), 3 * 40 + 33 * nPageRead);
    EXPECT_EQ(CalibrationReadCharacters(), 9 * nPageRead);
    EXPECT_NEAR(WireSeconds(PresetWriteCharacters(1)), 1.70521, 0.00001);

    const Plan plan = MakePlan({"a", "b"});
    const Schedule schedule = MakeSchedule(plan);
    const std::int64_t nExpected = CalibrationReadCharacters() +
                                   2 * (PresetWriteCharacters(1) + PresetReadBackCharacters(1)) +
                                   2 * 2 * RegisterWriteCharacters();
    EXPECT_DOUBLE_EQ(schedule.m_fWireSeconds, WireSeconds(nExpected));
    EXPECT_DOUBLE_EQ(schedule.m_fPlaySeconds, 2);
    // Step 2 starts after the writes, step 1's select and seconds (its frequency is sent while
    // it plays) and its own select.
    EXPECT_NEAR(schedule.m_arSteps[1].m_fStart,
                WireSeconds(nExpected - 2 * RegisterWriteCharacters()) + 1, 1e-9);
    EXPECT_NEAR(schedule.TotalSeconds(), schedule.m_arSteps[1].m_fStart + 1, 1e-9);
    const std::string strText = ScheduleText(plan, schedule);
    EXPECT_NE(strText.find("write preset 1 <- file a, verified, calibration read first  wire time"),
              std::string::npos)
        << strText;
    EXPECT_NE(strText.find("total "), std::string::npos);
}

} // namespace
