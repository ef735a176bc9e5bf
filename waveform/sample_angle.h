// Where a harmonic of a channel sits in time: every phase is realised as a delay of a whole
// number of fundamental sample steps, rounded down (120 degrees becomes 42 steps).
#pragma once

#include "waveform/waveform_definition.h"

#include <cstdint>

constexpr int kSamplesPerCycle = 128;
constexpr double kSampleStepAngle = 0.04908738521234052; // radians per sample step, 2 pi / 128
constexpr double kSampleStepDegrees = 360.0 / kSamplesPerCycle; // 2.8125

// The delay in sample steps of channel c for a phase of `phase` degrees: the channel's angle
// sum plus the phase, reduced to 0..360, times 128 / 360, truncated (0..127; 128 when a tiny
// negative sum reduces to exactly 360). VN and IN have none: 0. A sum that gives no finite
// number of steps (NaN, infinite or astronomically large angles) counts as no delay.
std::int64_t SampleShift(const WaveformDefinition& def, int channel, bool transient, double phase);

// The step a of instant i under a delay: i - shift with the sign-preserving remainder by 128,
// so -127..127 (-10 stays -10, 130 becomes 2).
int SampleStep(std::int64_t sample, std::int64_t shift);

// The angle in radians of instant i of channel c for a phase in degrees: a x (2 pi / 128).
double SampleAngle(const WaveformDefinition& def, int channel, int sample, bool transient,
                   double phase);
