// Which preset each step of a run plays from, and which writes happen before it. Each preset's
// first waveform is written before the first step (nothing plays from it earlier), so a plan
// with no more distinct waveforms than free presets writes each once, all at the start, and its
// steps follow one another with only a select (and the frequency, and a trigger) between them.
// Otherwise a preset is rewritten just before the step that needs it, as late as possible, and
// the preset given up is the one whose waveform is needed again furthest in the future (never
// counts as furthest; a tie goes to the one needed least recently): no other choice writes
// less often. The runner chooses only among presets 1 to 5 that no step asks for: presets 6
// and 7 always run their transient for 16 cycles, and 7 plays the inrush sequence.
#pragma once

#include "plans/plan_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ScheduledWrite
{
    int m_nPreset = 0;
    std::size_t m_nWaveform = 0;
    std::size_t m_nNumber = 0;        // in the order the schedule decided it
    bool m_bVerify = true;            // a step it serves asks for the read-back
    bool m_bReadsCalibration = false; // the first write on the port reads the calibration first
    std::int64_t m_nCharacters = 0;   // on the wire, both directions, read-back included
};

struct ScheduledStep
{
    std::size_t m_nStep = 0; // into Plan::m_arSteps
    int m_nRound = 0;        // 0 ... repeat - 1
    int m_nPreset = 0;
    std::vector<ScheduledWrite> m_arWrites; // before the step
    std::int64_t m_nSelectCharacters = 0;   // the select, between the steps
    // The frequency and the trigger, sent while the step already plays.
    std::int64_t m_nSettingCharacters = 0;
    double m_fStart = 0;      // seconds from the run's start, on the wire times
    bool m_bWritten = false;  // its waveform was written for this step (not reused)
    std::size_t m_nWrite = 0; // the number of the write whose content it plays
};

struct Schedule
{
    std::vector<ScheduledStep> m_arSteps; // the run: every step, repeat times
    std::size_t m_nWrites = 0;
    double m_fWireSeconds = 0; // every frame of the run
    double m_fPlaySeconds = 0; // the steps' seconds
    // The run from its first frame to the end of its last step: the writes and selects between
    // the steps, each step its seconds (or the time of its frequency and trigger, if longer).
    double m_fTotalSeconds = 0;
    double TotalSeconds() const { return m_fTotalSeconds; }
};

Schedule MakeSchedule(const Plan& plan);

// The schedule for people: one line per write and per step, with the wire times and the total.
std::string ScheduleText(const Plan& plan, const Schedule& schedule);
