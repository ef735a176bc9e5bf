// The subcycle burst: a short sine at a frequency of its own added inside the transient cycle
// of the channels whose mask bit is set (never for the inrush preset).
#pragma once

#include "waveform/waveform_definition.h"

#include <optional>

// The burst at transient instant i, in sample counts, for the amplitude multiplier m
// (transient level x 3); empty when instant i lies outside the burst's window. A burst that
// is no finite number is left out as well: with an output and a subcycle frequency of both 0
// every instant falls inside the window and the burst itself is 0 / 0.
std::optional<double> SubcycleBurst(const WaveformDefinition& def, int sample, double m);
