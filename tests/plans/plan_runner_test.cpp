// The runner on a virtual clock, over a generator that takes each request's wire time to answer.
#include "device/transfer_request.h"
#include "plan_fixture.h"
#include "plans/plan_runner.h"
#include "plans/sha256.h"
#include "plans/wire_time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Answers each request once its frames would have crossed the line at 115200 bit/s.
class CClockedGenerator : public CPlanGenerator
{
public:
    // One entry per call, holding the virtual time the call was made, so tests can check both the
    // order of requests and when they were sent.
    struct Request
    {
        std::string m_strWhat; // "write 2", "select 2", "frequency 50", "trigger 2"
        std::int64_t m_nAtMs = 0;
    };

    // Replies ok. When asked to verify, it returns the samples MakePresetWriteRequest builds from
    // the definition and this generator's calibration, so the runner's sample hash can be checked
    // against the same computation.
    void WritePreset(const WaveformDefinition& def, bool bVerify, DoneFn fnDone) override
    {
        GeneratorReply reply{true, "", bVerify, std::nullopt};
        if (bVerify)
            reply.m_arSamples = MakePresetWriteRequest(def, m_cal).m_arSamples;
        // The chosen preset reports a failed verify with the text the runner is expected to quote
        // in its reason.
        if (def.m_nPreset == m_nDiffersAt) {
            reply.m_bVerified = false;
            reply.m_strText = "Done - Read back differs";
        }
        // The first write on the port reads the calibration first.
        const std::int64_t nChars = PresetWriteCharacters(def.m_nPreset) +
                                    (bVerify ? PresetReadBackCharacters(def.m_nPreset) : 0) +
                                    (m_bFirstWrite ? CalibrationReadCharacters() : 0);
        m_bFirstWrite = false;
        Begin("write " + std::to_string(def.m_nPreset), nChars, reply, fnDone);
    }
    void SelectPreset(int nPreset, DoneFn fnDone) override
    {
        Begin("select " + std::to_string(nPreset), RegisterWriteCharacters(), Ok(), fnDone);
    }
    void SetFrequency(double fFrequency, DoneFn fnDone) override
    {
        char szText[32];
        // %g prints 50 and 60 without decimals, matching the expected "frequency 50".
        std::snprintf(szText, sizeof szText, "frequency %g", fFrequency);
        Begin(szText, RegisterWriteCharacters(), Ok(), fnDone);
    }
    void Trigger(const WaveformDefinition& def, DoneFn fnDone) override
    {
        Begin("trigger " + std::to_string(def.m_nPreset), RegisterWriteCharacters(), Ok(), fnDone);
    }
    // Dropping the callback means a cancelled request never answers.
    void Cancel() override { m_fnDone = nullptr; }
    const CalibrationTable& Calibration() const override { return m_cal; }

    // The requests whose time has come are answered.
    void Advance(std::int64_t nNowMs)
    {
        m_nNowMs = nNowMs;
        // At most one callback fires per call, and only once it is due. exchange clears m_fnDone
        // before the call, so a callback that starts the runner's next request can store a new one
        // without it being wiped.
        if (m_fnDone && nNowMs >= m_nDueMs)
            std::exchange(m_fnDone, nullptr)(m_reply);
    }

    std::vector<Request> m_arRequests;
    CalibrationTable m_cal;
    int m_nDiffersAt = -1; // a preset whose read-back differs
    bool m_bFirstWrite = true;
    bool m_bFailSelect = false;

private:
    static GeneratorReply Ok() { return {true, "", false, std::nullopt}; }
    // Only one request can be pending: a new Begin replaces the stored reply and callback.
    void Begin(const std::string& strWhat, std::int64_t nChars, GeneratorReply reply, DoneFn fnDone)
    {
        m_arRequests.push_back({strWhat, m_nNowMs});
        // rfind at position 0 is a prefix test, so every select fails while the flag is set.
        if (m_bFailSelect && strWhat.rfind("select", 0) == 0)
            reply = {false, "Request failed", false, std::nullopt};
        // The reply is due after the request's wire time, rounded up to whole milliseconds; a
        // preset-1 write alone takes about 1.705 s, so 1706 ms.
        m_nDueMs = m_nNowMs + static_cast<std::int64_t>(std::ceil(WireSeconds(nChars) * 1000));
        m_reply = reply;
        m_fnDone = std::move(fnDone);
    }

    std::int64_t m_nNowMs = 0;
    std::int64_t m_nDueMs = 0;
    GeneratorReply m_reply;
    DoneFn m_fnDone;
};

class PlanRunner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files.WriteDefinition("a.ini", 100);
        m_files.WriteDefinition("b.ini", 70);
        m_files.WriteDefinition("c.ini", 40);
        // A nonzero offset makes samples built under a default calibration hash differently from
        // those built under this one.
        m_generator.m_cal.m_nOffset[0] = -100; // the samples depend on the calibration
    }

    // Ten steps over three files, seconds 0.5 ... 5, one with a trigger.
    void ReadTenSteps()
    {
        // Three distinct files, so the schedule writes three presets. Step 5 (k == 4) uses file b
        // and adds a trigger at 60 Hz.
        const char* const aszFiles[] = {"a", "b", "c", "a", "b", "c", "a", "c", "b", "a"};
        std::string strText = "title = \"ten\"\nfrequency = 50\n";
        for (int k = 0; k < 10; ++k)
            strText += "[[step]]\nname = \"step " + std::to_string(k + 1) + "\"\nfile = \"" +
                       aszFiles[k] + ".ini\"\nseconds = " + std::to_string(0.5 * (k + 1)) + "\n" +
                       (k == 4 ? "trigger = true\nfrequency = 60\n" : "");
        Read(strText);
    }

    void Read(const std::string& strText)
    {
        m_files.WriteText("plan.toml", strText);
        PlanReading reading = ReadPlanFile(m_files.Path("plan.toml"));
        ASSERT_TRUE(reading.m_plan) << reading.m_arProblems.front().Text();
        m_plan = *reading.m_plan;
        m_schedule = MakeSchedule(m_plan);
    }

    // Runs on the virtual clock, a tick each millisecond, until the runner ends or nStopAtMs.
    void Run(std::int64_t nStopAtMs = -1)
    {
        // Each millisecond a stop, if due, is issued before the generator and runner see the tick;
        // then due replies are answered, then the runner ticks. Ten minutes of virtual time bound
        // the loop in case the runner never finishes.
        std::int64_t nNow = kStartMs;
        m_generator.Advance(nNow);
        m_runner.Start(nNow);
        while (!m_runner.IsFinished() && nNow < kStartMs + 600000) {
            ++nNow;
            // The default of -1 never matches, since nNow starts at kStartMs.
            if (nNow == nStopAtMs)
                m_runner.Stop(nNow, "SIGTERM");
            m_generator.Advance(nNow);
            m_runner.Tick(nNow);
        }
    }

    std::vector<std::string> Requests() const
    {
        std::vector<std::string> arWhat;
        for (const auto& request : m_generator.m_arRequests)
            arWhat.push_back(request.m_strWhat);
        return arWhat;
    }

    // The same start as in the record test.
    static constexpr std::int64_t kStartMs = 1'797'000'000'000;
    CPlanFolder m_files;
    CClockedGenerator m_generator;
    Plan m_plan;
    Schedule m_schedule;
    // Declared after the plan, schedule and generator it is given, so those exist when it is
    // built; each test reads its plan before calling Start.
    CPlanRunner m_runner{m_plan, m_schedule, m_generator};
};

TEST_F(PlanRunner, WritesEachFileOnceThenPlaysTheStepsInOrder)
{
    ReadTenSteps();
    Run();
    const RunResult& result = m_runner.Result();
    ASSERT_EQ(result.m_outcome, RunOutcome::done) << result.m_strReason;
    // Three writes come first, then each step sends a select and its frequency; only step 5 adds a
    // trigger, for preset 2 (file b).
    std::vector<std::string> arExpected = {"write 1", "write 2", "write 3"};
    // The schedule gave a, b and c the presets 1, 2 and 3.
    const int anPresets[] = {1, 2, 3, 1, 2, 3, 1, 3, 2, 1};
    for (int k = 0; k < 10; ++k) {
        arExpected.push_back("select " + std::to_string(anPresets[k]));
        arExpected.push_back(k == 4 ? "frequency 60" : "frequency 50");
        if (k == 4)
            arExpected.push_back("trigger 2");
    }
    EXPECT_EQ(Requests(), arExpected);
}

// Each step plays its seconds from its select's reply to the next step's, and starts within
// 50 ms of when its time comes.
TEST_F(PlanRunner, EachStepPlaysItsSecondsAndStartsOnTime)
{
    ReadTenSteps();
    Run();
    const RunResult& result = m_runner.Result();
    ASSERT_EQ(result.m_outcome, RunOutcome::done);
    for (std::size_t k = 0; k < result.m_arSteps.size(); ++k) {
        const StepRun& step = result.m_arSteps[k];
        ASSERT_TRUE(step.m_nStartedMs && step.m_nEndedMs);
        // Steps last 0.5 to 5 seconds, so 500 to 5000 ms; one millisecond over is allowed for the
        // tick.
        const auto nSeconds = static_cast<std::int64_t>(m_plan.m_arSteps[k].m_fSeconds * 1000);
        EXPECT_GE(*step.m_nEndedMs - *step.m_nStartedMs, nSeconds) << "step " << k + 1;
        EXPECT_LE(*step.m_nEndedMs - *step.m_nStartedMs, nSeconds + 1) << "step " << k + 1;
        if (k > 0) {
            // Its time comes when the step before has ended; a select takes its wire time.
            const std::int64_t nLate = *step.m_nStartedMs - *result.m_arSteps[k - 1].m_nEndedMs;
            EXPECT_LE(nLate, 50) << "step " << k + 1;
        }
    }
    const double fRunSeconds = static_cast<double>(result.m_nEndMs - result.m_nStartMs) / 1000;
    // The steps play 0.5 + 1 + … + 5 = 27.5 seconds plus wire time; the run may take up to 2
    // percent longer than the schedule's total and at most 1 ms less.
    EXPECT_LE(fRunSeconds, 1.02 * m_schedule.TotalSeconds());
    EXPECT_GE(fRunSeconds, m_schedule.TotalSeconds() - 0.001);
}

TEST_F(PlanRunner, EveryStepCarriesTheVerifiedSamplesOfItsPreset)
{
    ReadTenSteps();
    Run();
    const RunResult& result = m_runner.Result();
    for (std::size_t k = 0; k < result.m_arSteps.size(); ++k) {
        const StepRun& step = result.m_arSteps[k];
        EXPECT_TRUE(step.m_bVerified);
        // Only the first three steps follow a write; later steps reuse a written preset and still
        // count as verified.
        EXPECT_EQ(step.m_bWritten, k < 3);
        // Rebuilds what the preset should hold: the step's waveform definition with the preset the
        // schedule chose, under the generator's calibration.
        WaveformDefinition def = m_plan.m_arWaveforms[m_plan.m_arSteps[k].m_nWaveform].m_def;
        def.m_nPreset = m_schedule.m_arSteps[k].m_nPreset;
        EXPECT_EQ(step.m_strSamplesSha256,
                  SampleWordsSha256(MakePresetWriteRequest(def, m_generator.m_cal).m_arSamples));
    }
    EXPECT_EQ(result.m_presets[1].m_state, PresetState::holds);
    // Three waveforms never reach preset 4, so its state stays unknown.
    EXPECT_EQ(result.m_presets[4].m_state, PresetState::unknown);
}

TEST_F(PlanRunner, AStopDuringAWriteLeavesThePresetHalfWritten)
{
    ReadTenSteps();
    // At 100 ms the first write, which also reads the calibration and the read-back, is still
    // pending.
    Run(kStartMs + 100); // the first write takes more than a second
    const RunResult& result = m_runner.Result();
    EXPECT_EQ(result.m_outcome, RunOutcome::stopped);
    EXPECT_EQ(result.m_nStoppedAt, 0u);
    // The reason is the stop's text plus what was going on and the step it was for.
    EXPECT_EQ(result.m_strReason, "SIGTERM while writing preset 1 before step 1 \"step 1\"");
    EXPECT_EQ(result.m_presets[1].m_state, PresetState::halfWritten);
    EXPECT_EQ(result.m_presets[2].m_state, PresetState::unknown);
    // The stop came before step 1's select, so the step never started.
    EXPECT_FALSE(result.m_arSteps[0].m_nStartedMs);
}

TEST_F(PlanRunner, AStopWhileAStepPlaysEndsThatStepThere)
{
    ReadTenSteps();
    // 20 s in, the writes are done and a step is playing.
    Run(kStartMs + 20000);
    const RunResult& result = m_runner.Result();
    EXPECT_EQ(result.m_outcome, RunOutcome::stopped);
    ASSERT_TRUE(result.m_nStoppedAt);
    const StepRun& step = result.m_arSteps[*result.m_nStoppedAt];
    // The stopped step ends at the stop time, and so does the run.
    EXPECT_EQ(step.m_nEndedMs, kStartMs + 20000);
    EXPECT_EQ(result.m_nEndMs, kStartMs + 20000);
    EXPECT_EQ(result.m_presets[3].m_state, PresetState::holds);
    EXPECT_FALSE(result.m_arSteps[9].m_nStartedMs);
}

TEST_F(PlanRunner, AReadBackThatDiffersFailsTheRunBeforeTheStepPlays)
{
    ReadTenSteps();
    // Preset 2's read-back differs, so the run fails before any select and only two writes are
    // sent.
    m_generator.m_nDiffersAt = 2;
    Run();
    const RunResult& result = m_runner.Result();
    EXPECT_EQ(result.m_outcome, RunOutcome::failed);
    // Writes are placed before step 1, so the reason names step 1 though it is preset 2 that
    // failed.
    EXPECT_EQ(result.m_strReason,
              "writing preset 2 before step 1 \"step 1\": Done - Read back differs");
    EXPECT_EQ(Requests(), (std::vector<std::string>{"write 1", "write 2"}));
}

TEST_F(PlanRunner, AFailedRequestFailsTheRunAndSaysWhere)
{
    ReadTenSteps();
    // Every select fails; the first one sent is step 1's.
    m_generator.m_bFailSelect = true;
    Run();
    const RunResult& result = m_runner.Result();
    EXPECT_EQ(result.m_outcome, RunOutcome::failed);
    EXPECT_EQ(result.m_strReason, "selecting preset 1 for step 1 \"step 1\": Request failed");
}

TEST_F(PlanRunner, AStepWithoutVerifyHasNoSamplesToProve)
{
    // A single zero-second step that skips verification.
    Read("title = \"t\"\n[[step]]\nname = \"x\"\nfile = \"a.ini\"\nseconds = 0\nverify = false\n");
    Run();
    const RunResult& result = m_runner.Result();
    ASSERT_EQ(result.m_outcome, RunOutcome::done);
    EXPECT_FALSE(result.m_arSteps[0].m_bVerified);
    EXPECT_FALSE(result.m_arSteps[0].m_strSamplesSha256);
    // Seconds 0: it ends as soon as its frequency is set.
    ASSERT_TRUE(result.m_arSteps[0].m_nStartedMs && result.m_arSteps[0].m_nEndedMs);
    // The bound is one register write's wire time rounded up to whole milliseconds, plus one tick.
    EXPECT_LE(*result.m_arSteps[0].m_nEndedMs - *result.m_arSteps[0].m_nStartedMs,
              static_cast<std::int64_t>(std::ceil(WireSeconds(RegisterWriteCharacters()) * 1000)) +
                  1);
}

} // namespace

// A pause asked for while step 2 plays: step 2 plays out its seconds, step 3 sends nothing
// until Resume, then the run goes on in order and ends done.
TEST_F(PlanRunner, APauseHoldsBeforeTheNextStepUntilResume)
{
    ReadTenSteps();
    std::int64_t nNow = kStartMs;
    m_generator.Advance(nNow);
    m_runner.Start(nNow);
    // Ticks one millisecond at a time until the condition holds, with the same ten-minute bound as
    // Run.
    auto fnTickUntil = [&](auto fnCondition) {
        while (!fnCondition() && nNow < kStartMs + 600000) {
            ++nNow;
            m_generator.Advance(nNow);
            m_runner.Tick(nNow);
        }
    };
    fnTickUntil([&] { return m_runner.Result().m_arSteps[1].m_nStartedMs.has_value(); });
    m_runner.Pause();
    fnTickUntil([&] { return m_runner.IsHeld(); });
    ASSERT_TRUE(m_runner.IsHeld());
    const std::size_t nSentWhenHeld = m_generator.m_arRequests.size();
    const std::int64_t nStep2End = *m_runner.Result().m_arSteps[1].m_nEndedMs;
    // Step 2 plays its full 0.5 × 2 = 1 s even though the pause came while it played.
    EXPECT_EQ(nStep2End - *m_runner.Result().m_arSteps[1].m_nStartedMs, 1000);
    const std::int64_t nHeldUntil = nNow + 60000; // held for a minute: nothing is sent
    fnTickUntil([&] { return nNow >= nHeldUntil; });
    EXPECT_EQ(m_generator.m_arRequests.size(), nSentWhenHeld);
    EXPECT_FALSE(m_runner.Result().m_arSteps[2].m_nStartedMs);
    EXPECT_FALSE(m_runner.IsFinished());
    // While held the runner has no time at which it wants its next tick.
    EXPECT_FALSE(m_runner.NextDueMs());

    m_runner.Resume(nNow);
    EXPECT_EQ(m_generator.m_arRequests.at(nSentWhenHeld).m_strWhat, "select 3");
    // Resume sends step 3's select at once, at the resume time itself.
    EXPECT_EQ(m_generator.m_arRequests.at(nSentWhenHeld).m_nAtMs, nHeldUntil);
    fnTickUntil([&] { return m_runner.IsFinished(); });
    EXPECT_EQ(m_runner.Result().m_outcome, RunOutcome::done);
    // 3 writes + 10 × (select and frequency) + 1 trigger = 24: the pause neither added nor lost a
    // request.
    EXPECT_EQ(m_generator.m_arRequests.size(), 3u + 10u * 2u + 1u);
}

// A pause before the first step holds before its writes; a stop while held says so.
TEST_F(PlanRunner, AStopWhileHeldEndsTheRunBetweenTheSteps)
{
    ReadTenSteps();
    // Pause before Start, so the runner holds before the first step's writes.
    m_runner.Pause();
    m_generator.Advance(kStartMs);
    m_runner.Start(kStartMs);
    EXPECT_TRUE(m_runner.IsHeld());
    EXPECT_TRUE(m_generator.m_arRequests.empty());
    m_runner.Stop(kStartMs + 10, "the operator");
    EXPECT_EQ(m_runner.Result().m_outcome, RunOutcome::stopped);
    EXPECT_TRUE(m_generator.m_arRequests.empty());
    EXPECT_EQ(m_runner.Result().m_nStoppedAt, 0u);
    // The reason is the stop's text plus where the run was held, and step 1 never had a request
    // sent.
    EXPECT_EQ(m_runner.Result().m_strReason, "the operator before step 1 \"step 1\"");
}
