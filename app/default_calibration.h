// The calibration that "Reset Cal Data" puts in place of the generator's: offsets 0 and, per
// harmonic slot, the amplitude factors and phase corrections typical of the generator's
// voltage and current amplifiers.
#pragma once

#include "waveform/calibration_table.h"

void SetDefaultCalibration(CalibrationTable& cal);
