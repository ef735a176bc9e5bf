// The main dialog's "Subcycle" command: shows the burst of the definition in the Subcycle
// Transient dialog and, on OK, takes the edited burst back into the definition.
#pragma once

#include "waveform/waveform_definition.h"

class CSubcycleDlg;
class QWidget;

// Frequency and amplitude with one decimal, the three lengths with three; box i from mask
// bit i.
void FillSubcycleDialog(CSubcycleDlg& dialog, const WaveformDefinition& def);
// Each text by its leading number (0 without one); the mask rebuilt from the boxes alone,
// so bits 8 ... 15 end up 0.
void ReadSubcycleDialog(const CSubcycleDlg& dialog, WaveformDefinition& def);

// Runs the dialog modally; true when OK changed the definition and the caller is to
// recompute the waveforms. Cancel changes nothing.
bool RunSubcycleCommand(QWidget* parent, WaveformDefinition& def);
