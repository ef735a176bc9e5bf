/*
 * Turns a plan into a schedule: the run's steps (every plan step once per round), the preset each
 * plays from, the preset writes placed before them, and the wire characters and start time of
 * each. CScheduler walks the run in order and keeps, for each preset, the waveform it holds, the
 * run step that last played from it and the number of its last write. A step reuses a preset that
 * already holds its waveform and otherwise takes one chosen by Victim, which looks ahead with
 * NextUse. A second pass, in send order, marks which writes are verified and which one reads the
 * calibration, and adds up characters and seconds; ScheduleText renders the result as lines of
 * text.
 */
#include "plans/plan_schedule.h"

#include "plans/wire_time.h"
#include "waveform/waveform_definition.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Victim chooses only within this range, but a step may still name any preset itself.
constexpr int kFirstFreePreset = 1;
constexpr int kLastFreePreset = 5;
// Stands for no later use; as the largest size_t it compares above every run-step index, so Victim
// treats it as the furthest next use.
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

struct RunStep
{
    const PlanStep* m_pStep = nullptr;
    std::size_t m_nStep = 0;
    int m_nRound = 0;
};

class CScheduler
{
public:
    // Lays the run out round by round: with repeat 2 and steps A, B the run is A, B, A, B. Presets
    // named by any step are marked so that Victim never gives them to another step.
    explicit CScheduler(const Plan& plan) : m_plan(plan)
    {
        for (int nRound = 0; nRound < plan.m_nRepeat; ++nRound)
            for (std::size_t k = 0; k < plan.m_arSteps.size(); ++k)
                m_arRun.push_back({&plan.m_arSteps[k], k, nRound});
        for (const PlanStep& step : plan.m_arSteps)
            if (step.m_nPreset)
                m_abAskedFor[static_cast<std::size_t>(*step.m_nPreset)] = true;
    }

    Schedule Make();

private:
    int PresetFor(std::size_t nRunStep);
    std::optional<int> Holding(std::size_t nWaveform) const;
    int Victim(std::size_t nRunStep) const;
    std::size_t NextUse(int nPreset, std::size_t nAfter) const;
    void Write(Schedule& schedule, std::size_t nRunStep, int nPreset);

    const Plan& m_plan;
    std::vector<RunStep> m_arRun;
    std::array<bool, 8> m_abAskedFor{};
    // Empty until the scheduler writes the preset; afterwards, the waveform left in it as of the
    // run step being scheduled.
    std::array<std::optional<std::size_t>, 8> m_content{};   // waveform per preset
    // The last run step that played from the preset; on a tie, Victim prefers the smaller value.
    std::array<std::size_t, 8> m_lastUse{};                  // run step, for ties
    // The number of the write that put the current content there; each step copies it into
    // m_nWrite.
    std::array<std::optional<std::size_t>, 8> m_lastWrite{}; // write numbers
};

// Searches every preset below the inrush one, presets that steps ask for included, so a step
// without its own preset reuses any preset that already holds its waveform.
std::optional<int> CScheduler::Holding(std::size_t nWaveform) const
{
    for (int nPreset = 1; nPreset < kInrushPreset; ++nPreset)
        if (m_content[static_cast<std::size_t>(nPreset)] == nWaveform)
            return nPreset;
    return std::nullopt;
}

// The next run step after nAfter that plays the waveform preset nPreset holds from it.
std::size_t CScheduler::NextUse(int nPreset, std::size_t nAfter) const
{
    const auto content = m_content[static_cast<std::size_t>(nPreset)];
    // A step that names a preset uses only that preset; any other step counts as a use when its
    // waveform is the one the preset holds.
    for (std::size_t k = nAfter + 1; k < m_arRun.size(); ++k) {
        const PlanStep& step = *m_arRun[k].m_pStep;
        if (step.m_nPreset ? *step.m_nPreset == nPreset : step.m_nWaveform == content)
            return k;
    }
    return kNever;
}

// Takes the first empty free preset, otherwise the one used furthest ahead. Example: presets 1 and
// 2 hold A and B, A plays again at run step 9 and B never; B's kNever beats 9, so preset 2 is
// given up. On equal next uses, the preset with the earlier m_lastUse wins.
int CScheduler::Victim(std::size_t nRunStep) const
{
    int nBest = 0;
    for (int nPreset = kFirstFreePreset; nPreset <= kLastFreePreset; ++nPreset) {
        const auto n = static_cast<std::size_t>(nPreset);
        if (m_abAskedFor[n])
            continue;
        if (!m_content[n])
            return nPreset;
        if (nBest == 0)
            nBest = nPreset;
        const std::size_t nNext = NextUse(nPreset, nRunStep);
        const std::size_t nBestNext = NextUse(nBest, nRunStep);
        const auto b = static_cast<std::size_t>(nBest);
        if (nNext > nBestNext || (nNext == nBestNext && m_lastUse[n] < m_lastUse[b]))
            nBest = nPreset;
    }
    return nBest;
}

// Precedence: the step's own preset, then the inrush preset for an inrush waveform, then a preset
// already holding the waveform, then Victim.
int CScheduler::PresetFor(std::size_t nRunStep)
{
    const PlanStep& step = *m_arRun[nRunStep].m_pStep;
    if (step.m_nPreset)
        return *step.m_nPreset;
    if (m_plan.m_arWaveforms[step.m_nWaveform].m_bInrush)
        return kInrushPreset;
    if (const auto nHolding = Holding(step.m_nWaveform))
        return *nHolding;
    return Victim(nRunStep);
}

void CScheduler::Write(Schedule& schedule, std::size_t nRunStep, int nPreset)
{
    const auto n = static_cast<std::size_t>(nPreset);
    ScheduledWrite write;
    write.m_nPreset = nPreset;
    write.m_nWaveform = m_arRun[nRunStep].m_pStep->m_nWaveform;
    write.m_nNumber = schedule.m_nWrites;
    // Nothing plays from an empty preset before: its first waveform is written at the start.
    const std::size_t nBefore = m_content[n] ? nRunStep : 0;
    m_content[n] = write.m_nWaveform;
    // A write decided later for an empty preset is appended to step 0's list, after the writes
    // decided before it.
    schedule.m_arSteps[nBefore].m_arWrites.push_back(write);
    m_lastWrite[n] = schedule.m_nWrites++;
}

Schedule CScheduler::Make()
{
    Schedule schedule;
    // An empty run, or one longer than kMaxRunSteps, yields a schedule with no steps and no
    // writes.
    if (m_arRun.empty() || m_arRun.size() > kMaxRunSteps)
        return schedule;
    schedule.m_arSteps.resize(m_arRun.size());
    std::vector<bool> arVerifyOfWrite;
    for (std::size_t k = 0; k < m_arRun.size(); ++k) {
        const PlanStep& step = *m_arRun[k].m_pStep;
        ScheduledStep& scheduled = schedule.m_arSteps[k];
        scheduled.m_nStep = m_arRun[k].m_nStep;
        scheduled.m_nRound = m_arRun[k].m_nRound;
        scheduled.m_nPreset = PresetFor(k);
        const auto n = static_cast<std::size_t>(scheduled.m_nPreset);
        // An empty preset compares unequal to any waveform, so the first use of each preset always
        // writes; after that, only a change of content does.
        if (m_content[n] != step.m_nWaveform) {
            Write(schedule, k, scheduled.m_nPreset);
            scheduled.m_bWritten = true;
            // Indexed by write number: Write has just used m_nWrites as the number, which equals
            // the vector's size before this push.
            arVerifyOfWrite.push_back(false);
        }
        m_lastUse[n] = k;
        scheduled.m_nWrite = *m_lastWrite[n];
        // A write is verified when any step playing its content asks for verification, not only
        // the step it was written for.
        arVerifyOfWrite[scheduled.m_nWrite] = arVerifyOfWrite[scheduled.m_nWrite] || step.m_bVerify;
    }
    // The writes in the order they are sent, with what they carry on the wire.
    bool bFirst = true;
    std::int64_t nWireCharacters = 0;
    double fClock = 0;
    for (std::size_t k = 0; k < schedule.m_arSteps.size(); ++k) {
        ScheduledStep& scheduled = schedule.m_arSteps[k];
        for (ScheduledWrite& write : scheduled.m_arWrites) {
            write.m_bVerify = arVerifyOfWrite[write.m_nNumber];
            // Only the first write in send order reads the calibration: exchange returns true once
            // and leaves false behind.
            write.m_bReadsCalibration = std::exchange(bFirst, false);
            write.m_nCharacters =
                PresetWriteCharacters(write.m_nPreset) +
                (write.m_bVerify ? PresetReadBackCharacters(write.m_nPreset) : 0) +
                (write.m_bReadsCalibration ? CalibrationReadCharacters() : 0);
            nWireCharacters += write.m_nCharacters;
            fClock += WireSeconds(write.m_nCharacters);
        }
        const PlanStep& step = *m_arRun[k].m_pStep;
        scheduled.m_nSelectCharacters = RegisterWriteCharacters();
        scheduled.m_nSettingCharacters = (step.m_bTrigger ? 2 : 1) * RegisterWriteCharacters();
        nWireCharacters += scheduled.m_nSelectCharacters + scheduled.m_nSettingCharacters;
        fClock += WireSeconds(scheduled.m_nSelectCharacters);
        // A step starts once its writes and select are on the wire; its frequency and trigger go
        // out while it plays, so it holds the clock for its seconds or their wire time, whichever
        // is longer. Example: 2 s of play with 0.01 s of settings advances the clock by 2 s.
        scheduled.m_fStart = fClock;
        fClock += std::max(step.m_fSeconds, WireSeconds(scheduled.m_nSettingCharacters));
        schedule.m_fPlaySeconds += step.m_fSeconds;
    }
    schedule.m_fWireSeconds = WireSeconds(nWireCharacters);
    schedule.m_fTotalSeconds = fClock;
    return schedule;
}

// Three decimals: 1.5 becomes "1.500 s".
std::string Seconds(double fSeconds)
{
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.3f s", fSeconds);
    return szText;
}

} // namespace

Schedule MakeSchedule(const Plan& plan)
{
    return CScheduler(plan).Make();
}

// One header line, then for each run step its writes followed by the step itself, numbered from 1,
// and a closing line of totals.
std::string ScheduleText(const Plan& plan, const Schedule& schedule)
{
    std::string strText = "plan \"" + plan.m_strTitle +
                          "\": " + std::to_string(schedule.m_arSteps.size()) + " steps, " +
                          std::to_string(schedule.m_nWrites) + " writes\n";
    for (std::size_t k = 0; k < schedule.m_arSteps.size(); ++k) {
        const ScheduledStep& scheduled = schedule.m_arSteps[k];
        for (const ScheduledWrite& write : scheduled.m_arWrites)
            strText += "  write preset " + std::to_string(write.m_nPreset) + " <- " +
                       plan.m_arWaveforms[write.m_nWaveform].m_strLabel +
                       (write.m_bVerify ? ", verified" : "") +
                       (write.m_bReadsCalibration ? ", calibration read first" : "") +
                       "  wire time " + Seconds(WireSeconds(write.m_nCharacters)) + "\n";
        const PlanStep& step = plan.m_arSteps[scheduled.m_nStep];
        char szFrequency[32];
        std::snprintf(szFrequency, sizeof szFrequency, "%g Hz", step.m_fFrequency);
        strText += "  step " + std::to_string(k + 1) + " \"" + step.m_strName + "\": preset " +
                   std::to_string(scheduled.m_nPreset) + ", " + szFrequency + ", " +
                   Seconds(step.m_fSeconds) + (step.m_bTrigger ? ", trigger" : "") +
                   "  starts at " + Seconds(scheduled.m_fStart) + "\n";
    }
    strText += "wire time " + Seconds(schedule.m_fWireSeconds) + " at " +
               std::to_string(kWireBaudRate) + " bit/s, playing " +
               Seconds(schedule.m_fPlaySeconds) + ", total " + Seconds(schedule.TotalSeconds()) +
               "\n";
    return strText;
}
