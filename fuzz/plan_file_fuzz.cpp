// Reads any bytes as a test plan. A plan is either accepted, with every step pointing at one of
// its waveforms and a schedule that plays every step, or refused with at least one problem,
// each of which says why. The plan's folder does not exist, so a plan that names files is
// refused for them: what is fuzzed is the reading of the TOML and of its keys and values.
#include "plans/plan_file.h"
#include "plans/plan_schedule.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    const PlanReading reading = ReadPlanText(text, "/nonexistent-plan-folder");
    if (!reading.m_plan) {
        Check(!reading.m_arProblems.empty());
        for (const PlanProblem& problem : reading.m_arProblems)
            Check(!problem.m_strReason.empty());
        return 0;
    }
    const Plan& plan = *reading.m_plan;
    Check(reading.m_arProblems.empty() && !plan.m_arSteps.empty());
    for (const PlanStep& step : plan.m_arSteps)
        Check(step.m_nWaveform < plan.m_arWaveforms.size());
    if (RunStepCount(plan) <= 1000)
        Check(MakeSchedule(plan).m_arSteps.size() == RunStepCount(plan));
    return 0;
}
