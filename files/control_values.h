// What a definition holds after the main dialog has shown it in its controls and read it back:
// the twelve angles shown "%0.0f" (whole degrees) and the frequency shown with 15 significant
// digits. The command-line tool applies it where the main program reads its controls, and an
// import to each section before writing it, so that both write the same values.
#pragma once

#include "waveform/waveform_definition.h"

void ReadBackThroughControls(WaveformDefinition& def);
