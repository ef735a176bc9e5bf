/*
 * Plays a schedule on a generator as a small state machine, one request at a time. For each
 * scheduled step it makes the step's preset writes in order, then selects its preset, sets its
 * frequency, triggers it when asked, and plays until its seconds have passed since the select
 * reply. A request's completion function only stores the reply. Tick, called from the driving
 * loop, takes that reply, moves the phase on through OnReply, and lets Next start the following
 * request or check the clock. The result gathers what each preset holds and when each step started
 * and ended.
 */
#include "plans/plan_runner.h"

#include "plans/sha256.h"

#include <cmath>
#include <utility>

CPlanRunner::CPlanRunner(const Plan& plan, const Schedule& schedule, CPlanGenerator& generator)
    : m_plan(plan), m_schedule(schedule), m_generator(generator)
{
}

const char* RunOutcomeName(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::running:
        return "running";
    case RunOutcome::done:
        return "done";
    case RunOutcome::stopped:
        return "stopped";
    case RunOutcome::failed:
        return "failed";
    }
    // Any value outside the named cases is reported as failed.
    return "failed";
}

void CPlanRunner::Start(std::int64_t nNowMs)
{
    // Everything from a previous run is dropped, and m_arWritten gets one slot per write of the
    // schedule, indexed by the write's number. An empty schedule finishes done at once, with start
    // and end equal.
    m_result = {};
    m_nStep = 0;
    m_nWrite = 0;
    m_phase = Phase::writes;
    m_result.m_nStartMs = nNowMs;
    m_result.m_arSteps.resize(m_schedule.m_arSteps.size());
    m_arWritten.assign(m_schedule.m_nWrites, {});
    if (m_schedule.m_arSteps.empty()) {
        Finish(nNowMs, RunOutcome::done);
        return;
    }
    // Nothing is waiting yet, so Tick goes straight to Next, which starts the first request.
    Tick(nNowMs);
}

const PlanStep& CPlanRunner::Step() const
{
    return m_plan.m_arSteps[m_schedule.m_arSteps[m_nStep].m_nStep];
}

std::string CPlanRunner::StepName(std::size_t nRunStep) const
{
    const ScheduledStep& scheduled = m_schedule.m_arSteps[nRunStep];
    // Run step index 3 of plan step "Flicker" in round index 1 reads step 4 "Flicker" (round 2);
    // the round is left out when the plan plays once.
    std::string strName = "step " + std::to_string(nRunStep + 1) + " \"" +
                          m_plan.m_arSteps[scheduled.m_nStep].m_strName + "\"";
    if (m_plan.m_nRepeat > 1)
        strName += " (round " + std::to_string(scheduled.m_nRound + 1) + ")";
    return strName;
}

WaveformDefinition CPlanRunner::DefinitionOf(std::size_t nWaveform, int nPreset) const
{
    // Each write gets a copy with its own preset set, since one waveform may be written to several
    // presets.
    WaveformDefinition def = m_plan.m_arWaveforms[nWaveform].m_def;
    def.m_nPreset = nPreset;
    return def;
}

std::string CPlanRunner::WhatIsUnderWay() const
{
    const ScheduledStep& scheduled = m_schedule.m_arSteps[m_nStep];
    switch (m_phase) {
    case Phase::writes:
        return "writing preset " + std::to_string(scheduled.m_arWrites[m_nWrite].m_nPreset) +
               " before " + StepName(m_nStep);
    case Phase::select:
        return "selecting preset " + std::to_string(scheduled.m_nPreset) + " for " +
               StepName(m_nStep);
    case Phase::frequency:
        return "setting the frequency of " + StepName(m_nStep);
    case Phase::trigger:
        return "triggering " + StepName(m_nStep);
    case Phase::playing:
        return "playing " + StepName(m_nStep);
    }
    return StepName(m_nStep);
}

void CPlanRunner::StartRequest()
{
    const ScheduledStep& scheduled = m_schedule.m_arSteps[m_nStep];
    const PlanStep& step = Step();
    // The function only keeps the reply; the run reacts to it in the next Tick, so nothing moves
    // on inside the generator's call.
    auto fnDone = [this](const GeneratorReply& reply) { m_reply = reply; };
    m_bWaiting = true;
    switch (m_phase) {
    case Phase::writes: {
        const ScheduledWrite& write = scheduled.m_arWrites[m_nWrite];
        // Until it has ended, the preset holds neither its old nor its new waveform.
        m_result.m_presets[static_cast<std::size_t>(write.m_nPreset)] = {
            PresetState::halfWritten, write.m_nWaveform, false, std::nullopt};
        m_generator.WritePreset(DefinitionOf(write.m_nWaveform, write.m_nPreset), write.m_bVerify,
                                fnDone);
        break;
    }
    case Phase::select:
        m_generator.SelectPreset(scheduled.m_nPreset, fnDone);
        break;
    case Phase::frequency:
        m_generator.SetFrequency(step.m_fFrequency, fnDone);
        break;
    case Phase::trigger:
        m_generator.Trigger(DefinitionOf(step.m_nWaveform, scheduled.m_nPreset), fnDone);
        break;
    // Playing sends nothing; Next times it through NextDueMs.
    case Phase::playing:
        m_bWaiting = false;
        break;
    }
}

void CPlanRunner::OnWritten(const GeneratorReply& reply, const ScheduledWrite& write)
{
    // The sample words' hash is kept only for a verified write that returned them. The content is
    // stored both under the preset and under the write's number, so a step reads the write it
    // plays by number, not whatever the preset holds later.
    PresetContent content{PresetState::holds, write.m_nWaveform, reply.m_bVerified, std::nullopt};
    if (reply.m_bVerified && reply.m_arSamples)
        content.m_strSamplesSha256 = SampleWordsSha256(*reply.m_arSamples);
    m_result.m_presets[static_cast<std::size_t>(write.m_nPreset)] = content;
    m_arWritten[write.m_nNumber] = content;
}

void CPlanRunner::Fail(std::int64_t nNowMs, const std::string& strWhat, const std::string& strWhy)
{
    // m_nStoppedAt keeps the step's index from 0; the record adds 1.
    m_result.m_strReason = strWhat + ": " + strWhy;
    m_result.m_nStoppedAt = m_nStep;
    Finish(nNowMs, RunOutcome::failed);
}

void CPlanRunner::Finish(std::int64_t nNowMs, RunOutcome outcome)
{
    m_result.m_outcome = outcome;
    m_result.m_nEndMs = nNowMs;
}

// The request under way has ended well: the run moves to what follows it.
void CPlanRunner::OnReply(const GeneratorReply& reply)
{
    const ScheduledStep& scheduled = m_schedule.m_arSteps[m_nStep];
    StepRun& run = m_result.m_arSteps[m_nStep];
    switch (m_phase) {
    case Phase::writes:
        OnWritten(reply, scheduled.m_arWrites[m_nWrite]);
        // The phase stays on writes; Next moves it to select once every write of the step is done.
        ++m_nWrite;
        break;
    case Phase::select: {
        // The preset plays from here on: the step's seconds count from this frame's reply.
        run.m_nStartedMs = m_nStepStartMs;
        // run.m_bWritten says whether this step itself made the write. Verification and hash come
        // from the write's number, so a step that reuses an earlier write carries them over.
        const PresetContent& content = m_arWritten[scheduled.m_nWrite];
        run.m_bWritten = scheduled.m_bWritten;
        run.m_bVerified = content.m_bVerified;
        run.m_strSamplesSha256 = content.m_strSamplesSha256;
        m_phase = Phase::frequency;
        break;
    }
    case Phase::frequency:
        m_phase = Step().m_bTrigger ? Phase::trigger : Phase::playing;
        break;
    case Phase::trigger:
        m_phase = Phase::playing;
        break;
    case Phase::playing:
        break;
    }
}

void CPlanRunner::Tick(std::int64_t nNowMs)
{
    if (IsFinished())
        return;
    if (m_bWaiting) {
        if (!m_reply)
            return;
        // Without a reply the run stays where it is, so a step cannot end while a request is
        // waiting.
        const GeneratorReply reply = *std::exchange(m_reply, std::nullopt);
        m_bWaiting = false;
        if (!reply.m_bOk) {
            Fail(nNowMs, WhatIsUnderWay(), reply.m_strText);
            return;
        }
        // Stamped before OnReply, which copies it into the step's start time.
        if (m_phase == Phase::select)
            m_nStepStartMs = nNowMs;
        const bool bWrite = m_phase == Phase::writes;
        // Taken before OnReply moves m_nWrite on to the next write.
        const ScheduledWrite* pWrite =
            bWrite ? &m_schedule.m_arSteps[m_nStep].m_arWrites[m_nWrite] : nullptr;
        OnReply(reply);
        // Checked after OnReply, so a write that read back wrong is first recorded as held but
        // unverified, then the run fails. An empty reply text gets the standard reason.
        if (pWrite && pWrite->m_bVerify && !reply.m_bVerified) {
            Fail(nNowMs,
                 "writing preset " + std::to_string(pWrite->m_nPreset) + " before " +
                     StepName(m_nStep),
                 reply.m_strText.empty() ? "it read back other than written" : reply.m_strText);
            return;
        }
    }
    Next(nNowMs);
}

bool CPlanRunner::IsBetweenSteps() const
{
    // True only at the very start of a step: no write done, nothing waiting, and no start time
    // yet.
    return m_phase == Phase::writes && m_nWrite == 0 && !m_bWaiting &&
           !m_result.m_arSteps[m_nStep].m_nStartedMs;
}

bool CPlanRunner::IsHeld() const
{
    return m_bPauseAsked && !IsFinished() && IsBetweenSteps();
}

void CPlanRunner::Resume(std::int64_t nNowMs)
{
    m_bPauseAsked = false;
    // While a request is waiting, the Tick that takes its reply carries the run on instead.
    if (!IsFinished() && !m_bWaiting)
        Next(nNowMs);
}

void CPlanRunner::Next(std::int64_t nNowMs)
{
    while (!m_bWaiting && !IsFinished()) {
        // A pause only takes hold at a step's start; a step already under way runs to its end
        // first.
        if (m_bPauseAsked && IsBetweenSteps())
            return;
        // A step with no writes passes straight to select.
        if (m_phase == Phase::writes && m_nWrite >= m_schedule.m_arSteps[m_nStep].m_arWrites.size())
            m_phase = Phase::select;
        if (m_phase != Phase::playing) {
            StartRequest();
            return;
        }
        const std::int64_t nEndMs = *NextDueMs();
        if (nNowMs < nEndMs)
            return;
        // The end is the time of the tick that noticed it, which can be later than the due time.
        m_result.m_arSteps[m_nStep].m_nEndedMs = nNowMs;
        if (++m_nStep == m_schedule.m_arSteps.size()) {
            Finish(nNowMs, RunOutcome::done);
            return;
        }
        m_nWrite = 0;
        m_phase = Phase::writes;
    }
}

std::optional<std::int64_t> CPlanRunner::NextDueMs() const
{
    if (IsFinished() || m_bWaiting || m_phase != Phase::playing)
        return std::nullopt;
    // The seconds are rounded to whole milliseconds: 1.5 s ends 1500 ms after the select reply.
    return m_nStepStartMs + static_cast<std::int64_t>(std::llround(Step().m_fSeconds * 1000.0));
}

void CPlanRunner::Stop(std::int64_t nNowMs, const std::string& strWhy)
{
    if (IsFinished())
        return;
    // Held by a pause, nothing of the next step is under way.
    m_result.m_strReason = IsBetweenSteps() ? strWhy + " before " + StepName(m_nStep)
                                            : strWhy + " while " + WhatIsUnderWay();
    // Cancel is called only when a request is under way; its function will not be called, and any
    // stored reply is dropped.
    if (m_bWaiting)
        m_generator.Cancel();
    m_bWaiting = false;
    m_reply.reset();
    // A step gets an end time only if it had started; one stopped during its writes keeps neither
    // time.
    if (m_phase == Phase::playing || m_result.m_arSteps[m_nStep].m_nStartedMs)
        m_result.m_arSteps[m_nStep].m_nEndedMs = nNowMs;
    m_result.m_nStoppedAt = m_nStep;
    Finish(nNowMs, RunOutcome::stopped);
}
