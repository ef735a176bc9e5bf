#include "tools/selected_trigger.h"

#include "device/register_map.h"
#include "files/control_values.h"

namespace {

// A preset whose transient takes the cycle count as given (presets 6 and 7 always run 16).
constexpr int kCountedPreset = 1;

} // namespace

bool TriggerOnSelectedPreset(COperationSequencer& sequencer, WaveformDefinition& def, int nCycles,
                             const OperationRunner& fnRun)
{
    def.m_nTransientCycles = nCycles;
    ReadBackThroughControls(def); // the values the main program's fields would send
    // A count no preset can take is refused before anything is sent, whichever is selected:
    // the trigger's own start refuses it, named as always, without the read.
    WaveformDefinition counted = def;
    counted.m_nPreset = kCountedPreset;
    if (TriggerRegisterProblem(counted))
        return fnRun([&sequencer, &counted] { return sequencer.StartTrigger(counted); });
    if (!fnRun([&sequencer] { return sequencer.StartReadStatus(); }))
        return false;
    return fnRun([&sequencer, &def] { return sequencer.StartTrigger(def); });
}
