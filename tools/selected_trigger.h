// A trigger as every program of the generator's sends it: the transient's length follows the
// preset the generator has selected (presets 6 and 7 always run 16 cycles), and any program
// may have selected another since this one last looked, so the selected preset is read first.
#pragma once

#include "device/operation_sequencer.h"
#include "waveform/waveform_definition.h"

#include <functional>
#include <optional>

// Drives one operation that the function handed over starts to its end; true when it ended
// well. The caller's own loop (a command's session, the server's device).
using OperationRunner = std::function<bool(const std::function<bool()>& fnStart)>;

// The cycle count set into def as the main program's fields would send it.
void SetTriggerCycles(WaveformDefinition& def, int nCycles);

// A count that no preset can take is refused before anything is sent, whichever preset is
// selected: the definition whose trigger start refuses it (named as always, without the read
// of the selected preset); nothing when some preset takes the count.
std::optional<WaveformDefinition> RefusedOnEveryPreset(const WaveformDefinition& def);

// Reads the selected preset into def (through the sequencer's host, as a status read does),
// then triggers a transient of nCycles with it. False as soon as a step fails.
bool TriggerOnSelectedPreset(COperationSequencer& sequencer, WaveformDefinition& def, int nCycles,
                             const OperationRunner& fnRun);
