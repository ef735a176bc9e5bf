// Runs a plan's schedule on a generator (plans/plan_generator.h): before each step the writes
// the schedule puts there (each read back when a step it serves asks for it), then select,
// frequency and trigger, then the step plays for its seconds. It is driven by Tick with the
// time in milliseconds, so the same code runs on a virtual clock in tests and on the system
// clock in quarvexctl; a step starts on the first tick after its time has come and its
// requests have ended, so the host's tick (at most 10 ms) bounds how late it starts.
#pragma once

#include "plans/plan_file.h"
#include "plans/plan_generator.h"
#include "plans/plan_schedule.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class RunOutcome
{
    running,
    done,
    stopped, // a signal (the operator) stopped it
    failed   // a request failed, or a preset read back other than written
};

// What a preset holds as far as the run knows it.
enum class PresetState
{
    unknown,     // not written by this run
    holds,       // the waveform m_nWaveform, written (and perhaps verified) by this run
    halfWritten, // a write was stopped or failed under way: neither the old nor the new
};

struct PresetContent
{
    PresetState m_state = PresetState::unknown;
    std::size_t m_nWaveform = 0;
    bool m_bVerified = false;
    std::optional<std::string> m_strSamplesSha256; // as read back
};

struct StepRun
{
    std::optional<std::int64_t> m_nStartedMs;
    std::optional<std::int64_t> m_nEndedMs;
    bool m_bWritten = false;
    bool m_bVerified = false;
    std::optional<std::string> m_strSamplesSha256;
};

struct RunResult
{
    RunOutcome m_outcome = RunOutcome::running;
    std::string m_strReason;                 // failed or stopped: what and where
    std::optional<std::size_t> m_nStoppedAt; // the run step in work when it stopped or failed
    std::int64_t m_nStartMs = 0;
    std::int64_t m_nEndMs = 0;
    std::vector<StepRun> m_arSteps;           // per run step
    std::array<PresetContent, 8> m_presets{}; // 1 ... 7
};

class CPlanRunner
{
public:
    // All three must outlive the runner.
    CPlanRunner(const Plan& plan, const Schedule& schedule, CPlanGenerator& generator);
    CPlanRunner(const CPlanRunner&) = delete;
    CPlanRunner& operator=(const CPlanRunner&) = delete;

    void Start(std::int64_t nNowMs);
    // Starts what is due: the next request once the last has ended, the next step once the
    // one playing has had its seconds.
    void Tick(std::int64_t nNowMs);
    // Stops between two frames: the request under way is abandoned (a preset being written is
    // then half written).
    void Stop(std::int64_t nNowMs, const std::string& strWhy);
    // Holds the run before the next step starts (its writes included): the step playing plays
    // out its seconds, and nothing further is sent until Resume. A pause asked for while the
    // run is already between steps holds at once.
    void Pause() { m_bPauseAsked = true; }
    void Resume(std::int64_t nNowMs);
    bool IsPauseAsked() const { return m_bPauseAsked; }
    // Paused and held: nothing is under way and nothing will be sent until Resume.
    bool IsHeld() const;

    bool IsFinished() const { return m_result.m_outcome != RunOutcome::running; }
    const RunResult& Result() const { return m_result; }
    // The run step in work and how many there are, for a progress line.
    std::size_t CurrentStep() const { return m_nStep; }
    // When the next tick has something to do at the latest (a step's end); none while waiting
    // for a request.
    std::optional<std::int64_t> NextDueMs() const;

private:
    enum class Phase
    {
        writes,
        select,
        frequency,
        trigger,
        playing
    };

    void StartRequest();
    void Next(std::int64_t nNowMs);
    // The run stands between two steps: nothing of the next has been sent yet.
    bool IsBetweenSteps() const;
    void OnReply(const GeneratorReply& reply);
    void OnWritten(const GeneratorReply& reply, const ScheduledWrite& write);
    void Fail(std::int64_t nNowMs, const std::string& strWhat, const std::string& strWhy);
    void Finish(std::int64_t nNowMs, RunOutcome outcome);
    WaveformDefinition DefinitionOf(std::size_t nWaveform, int nPreset) const;
    const PlanStep& Step() const;
    std::string StepName(std::size_t nRunStep) const;
    std::string WhatIsUnderWay() const;

    const Plan& m_plan;
    const Schedule& m_schedule;
    CPlanGenerator& m_generator;
    RunResult m_result;
    std::size_t m_nStep = 0;
    std::size_t m_nWrite = 0; // into the step's writes
    Phase m_phase = Phase::writes;
    bool m_bWaiting = false;               // a request is under way
    std::optional<GeneratorReply> m_reply; // the reply that ended it, not yet taken
    std::int64_t m_nStepStartMs = 0;
    bool m_bPauseAsked = false;
    // Per write number: how it read back (the steps it serves take it over).
    std::vector<PresetContent> m_arWritten;
};

const char* RunOutcomeName(RunOutcome outcome);
