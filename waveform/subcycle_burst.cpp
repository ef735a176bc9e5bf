#include "waveform/subcycle_burst.h"

#include "waveform/sample_angle.h"

#include <cmath>

namespace {

// Linear fall of the burst over m_fSubcycleDecay periods from the start of its window.
double DecayWeight(const WaveformDefinition& def, int sample, double v)
{
    const double w =
        1 - (sample - def.m_fSubcycleDelay / v * 128) / (def.m_fSubcycleDecay / v * 128);
    if (w < 0)
        return 0.0;
    if (w > 1)
        return 1.0;
    return w;
}

} // namespace

std::optional<double> SubcycleBurst(const WaveformDefinition& def, int sample, double m)
{
    const double f0 = def.m_fFrequency;
    const double fs = def.m_fSubcycleFrequency;
    const double tau = (0.0078125 / f0) * sample; // seconds from the start of the cycle
    const double start = def.m_fSubcycleDelay / fs;
    const double end = (1 / fs) * def.m_fSubcycleDuration + start;
    if (!(tau >= start && tau <= end))
        return std::nullopt;
    const double v = fs / f0;
    double burst = std::sin((sample % kSamplesPerCycle) * kSampleStepAngle * v) *
                   (def.m_fSubcycleAmplitude * m);
    if (def.m_fSubcycleDecay > 0)
        burst = burst * DecayWeight(def, sample, v);
    if (!std::isfinite(burst))
        return std::nullopt;
    return burst;
}
