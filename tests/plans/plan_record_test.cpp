/*
 * Checks the run record built from a plan, its schedule and a hand-made run result, and the three
 * texts written from it: JSON, CSV and a self-contained HTML page. The fixture reads a two-step
 * plan whose title and first step name hold characters that each format must escape. It then fills
 * a RunResult as if a stop came during the second step, with only the first step timed and two
 * presets left in different states. MakeRunRecord joins these with a port and a firmware string.
 * Each test renders the same record and looks for fragments rather than comparing whole files.
 */
#include "plan_fixture.h"
#include "plans/plan_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace {

class PlanRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files.WriteDefinition("a.ini", 100);
        // The title carries <, > and & for the HTML escaping, and step 1's name carries a comma
        // and quotes for CSV and JSON. Step 2 asks for preset 7 and zero seconds.
        m_files.WriteText("plan.toml", "title = \"Lab <A> & B\"\n"
                                       "[[step]]\nname = \"Ref, \\\"sine\\\"\"\nfile = \"a.ini\"\n"
                                       "seconds = 1\n"
                                       "[[step]]\nname = \"Inrush\"\nfile = \"a.ini\"\npreset = 7\n"
                                       "seconds = 0\n");
        PlanReading reading = ReadPlanFile(m_files.Path("plan.toml"));
        // The streamed problem text is only built when the assertion fails.
        ASSERT_TRUE(reading.m_plan) << reading.m_arProblems.front().Text();
        m_plan = *reading.m_plan;
        m_schedule = MakeSchedule(m_plan);
        m_result.m_outcome = RunOutcome::stopped;
        m_result.m_strReason = "SIGTERM while playing step 2";
        // m_nStoppedAt counts from zero, so 1 is the second step, which the JSON shows as
        // stopped_at_step 2.
        m_result.m_nStoppedAt = 1;
        // The start is a whole number of minutes in milliseconds, so in any zone with a whole-hour
        // offset its ISO form ends in :00.000, as the JSON test's pattern expects.
        m_result.m_nStartMs = 1'797'000'000'000;
        m_result.m_nEndMs = m_result.m_nStartMs + 5250;
        m_result.m_arSteps.resize(2);
        // Only step 1 ran, from 3 s to 4 s into the run, written and verified, with a 64-character
        // hash. Step 2 keeps its default values, so it shows as null in JSON and as empty cells in
        // CSV.
        m_result.m_arSteps[0] = {m_result.m_nStartMs + 3000, m_result.m_nStartMs + 4000, true, true,
                                 std::string(64, 'a')};
        m_result.m_presets[1] = {PresetState::holds, 0, true, std::string(64, 'a')};
        // Preset 7 was cut off mid-write and has no hash; the JSON spells its state "half
        // written".
        m_result.m_presets[7] = {PresetState::halfWritten, 1, false, std::nullopt};
        // The port and firmware strings given here reappear verbatim in the JSON.
        m_record = MakeRunRecord(m_plan, m_schedule, m_result, {"/dev/pts/9", "1.5", {}});
    }

    CPlanFolder m_files;
    Plan m_plan;
    Schedule m_schedule;
    RunResult m_result;
    RunRecord m_record;
};

TEST(IsoTime, HasMillisecondsAndTheZonesOffset)
{
    const char* szZone = std::getenv("TZ");
    // TZ is saved first so the process environment can be put back for later tests, and unset
    // again if it was not set before.
    const std::string strBefore = szZone ? szZone : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // The same instant in two zones: the local time moves by the six hours between the offsets,
    // and the offset follows the milliseconds as ±hh:mm.
    EXPECT_EQ(IsoTime(1'797'000'000'123), "2026-12-11T15:40:00.123+01:00");
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    EXPECT_EQ(IsoTime(1'797'000'000'123), "2026-12-11T09:40:00.123-05:00");
    if (szZone)
        ::setenv("TZ", strBefore.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(PlanRecord, JsonHoldsTheRunAndEachStep)
{
    const std::string strJson = RecordJson(m_record);
    // Each fragment pins one key and its form: quotes in the step name are backslash-escaped,
    // stopped_at_step counts from one, a missing hash is null, and the preset state keeps its
    // space.
    for (const char* szField :
         {"\"title\": \"Lab <A> & B\"", "\"plan\": {\"file\": ", "\"port\": \"/dev/pts/9\"",
          "\"firmware_version\": \"1.5\"", "\"outcome\": \"stopped\"",
          "\"reason\": \"SIGTERM while playing step 2\"", "\"stopped_at_step\": 2",
          "\"name\": \"Ref, \\\"sine\\\"\"", "\"preset\": 7", "\"written\": true",
          "\"verified\": true", "\"samples_sha256\": null", "\"source\": {\"file\": \"a.ini\"",
          "\"inrush\": true", "\"readings\": {\"preset\": 1", "\"state\": \"half written\""})
        EXPECT_NE(strJson.find(szField), std::string::npos) << szField << "\n" << strJson;
    // The hash the plan reading computed is recorded under sha256.
    EXPECT_NE(strJson.find("\"sha256\": \"" + m_plan.m_strSha256 + "\""), std::string::npos);
    // Day and time of day are wildcards because the machine's local zone decides them; seconds and
    // milliseconds do not depend on the zone.
    EXPECT_TRUE(
        std::regex_search(strJson, std::regex("\"start\": \"2026-12-..T..:..:00.000[+-]..:..\"")));
    EXPECT_NE(strJson.find("\"started\": null"), std::string::npos); // step 2 never started
}

TEST_F(PlanRecord, CsvHasOneQuotedRowPerStep)
{
    const std::string strCsv = RecordCsv(m_record);
    // Rows end in CRLF, so the header is everything before the first one.
    EXPECT_EQ(strCsv.substr(0, strCsv.find("\r\n")),
              "step,round,name,preset,frequency,seconds,trigger,started,ended,written,verified,"
              "samples_sha256,source");
    // A field holding a comma or a quote is wrapped in quotes, and its inner quotes are doubled.
    EXPECT_NE(strCsv.find("\r\n1,1,\"Ref, \"\"sine\"\"\",1,50,1,false,"), std::string::npos)
        << strCsv;
    // Step 2 never ran: empty started and ended cells, false flags, no hash, and its source column
    // reads "file a.ini".
    EXPECT_NE(strCsv.find("\r\n2,1,Inrush,7,50,0,false,,,false,false,,file a.ini\r\n"),
              std::string::npos)
        << strCsv;
}

TEST_F(PlanRecord, HtmlDrawsEveryStepAndEscapesText)
{
    const std::string strHtml = RecordHtml(m_record);
    // Title text is HTML-escaped.
    EXPECT_NE(strHtml.find("<title>Lab &lt;A&gt; &amp; B</title>"), std::string::npos);
    const std::regex picture("<svg class=\"wave\" id=\"wave-(\\d)\"");
    EXPECT_EQ(std::distance(std::sregex_iterator(strHtml.begin(), strHtml.end(), picture),
                            std::sregex_iterator()),
              2);
    const std::regex trace(
        "<polyline class=\"trace\" data-channel=\"[VI][123N]\"[^>]*points=\"[0-9]");
    // One picture for each step, whether it ran or not, and eight traces in each (V1 V2 V3 VN and
    // I1 I2 I3 IN) with coordinates, so 2 × 8 = 16 polylines.
    EXPECT_EQ(std::distance(std::sregex_iterator(strHtml.begin(), strHtml.end(), trace),
                            std::sregex_iterator()),
              16);
    // Self-contained: nothing is fetched from elsewhere.
    EXPECT_EQ(strHtml.find("src="), std::string::npos);
    EXPECT_EQ(strHtml.find("<link"), std::string::npos);
}

} // namespace
