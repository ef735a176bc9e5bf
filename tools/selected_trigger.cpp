#include "tools/selected_trigger.h"

#include "device/register_map.h"
#include "files/control_values.h"

namespace {

// A preset whose transient takes the cycle count as given (presets 6 and 7 always run 16).
constexpr int kCountedPreset = 1;

} // namespace

void SetTriggerCycles(WaveformDefinition& def, int nCycles)
{
    def.m_nTransientCycles = nCycles;
    ReadBackThroughControls(def);
}

std::optional<WaveformDefinition> RefusedOnEveryPreset(const WaveformDefinition& def)
{
    WaveformDefinition counted = def;
    counted.m_nPreset = kCountedPreset;
    if (TriggerRegisterProblem(counted))
        return counted;
    return std::nullopt;
}

bool TriggerOnSelectedPreset(COperationSequencer& sequencer, WaveformDefinition& def, int nCycles,
                             const OperationRunner& fnRun)
{
    SetTriggerCycles(def, nCycles);
    if (const std::optional<WaveformDefinition> refused = RefusedOnEveryPreset(def))
        return fnRun([&sequencer, &refused] { return sequencer.StartTrigger(*refused); });
    if (!fnRun([&sequencer] { return sequencer.StartReadStatus(); }))
        return false;
    return fnRun([&sequencer, &def] { return sequencer.StartTrigger(def); });
}
