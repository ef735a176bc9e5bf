// A trigger as every program of the generator's sends it: the transient's length follows the
// preset the generator has selected (presets 6 and 7 always run 16 cycles), and any program
// may have selected another since this one last looked, so the selected preset is read first.
#pragma once

#include "device/operation_sequencer.h"
#include "waveform/waveform_definition.h"

#include <functional>

// Drives one operation that the function handed over starts to its end; true when it ended
// well. The caller's own loop (a command's session, the server's device).
using OperationRunner = std::function<bool(const std::function<bool()>& fnStart)>;

// Reads the selected preset into def (through the sequencer's host, as a status read does),
// then triggers a transient of nCycles with it. False as soon as a step fails.
bool TriggerOnSelectedPreset(COperationSequencer& sequencer, WaveformDefinition& def, int nCycles,
                             const OperationRunner& fnRun);
