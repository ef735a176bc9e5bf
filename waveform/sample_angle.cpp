#include "waveform/sample_angle.h"

#include <cmath>

std::int64_t SampleShift(const WaveformDefinition& def, int channel, bool transient, double phase)
{
    if (!HasChannelOffset(channel))
        return 0;
    const double d = ChannelOffset(def, channel, transient) + phase;
    const double r = d - std::floor(d / 360) * 360;
    const double steps = r * 128 / 360;
    // Beyond about 1e17 degrees r is no longer within 0..360; keep the integer conversion
    // defined and far from overflow in the subtraction that follows.
    constexpr double kLimit = 4611686018427387904.0; // 2^62
    if (!(std::fabs(steps) < kLimit))
        return 0;
    return static_cast<std::int64_t>(steps);
}

int SampleStep(std::int64_t sample, std::int64_t shift)
{
    return static_cast<int>((sample - shift) % kSamplesPerCycle);
}

double SampleAngle(const WaveformDefinition& def, int channel, int sample, bool transient,
                   double phase)
{
    const int a = SampleStep(sample, SampleShift(def, channel, transient, phase));
    return a * kSampleStepAngle;
}
