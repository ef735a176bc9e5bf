/*
 * Measures one waveform definition by having the synthesizer draw every channel into two point
 * collectors, a normal view and a transient view. Whole cycles of 128 samples are then cut from
 * those views. Each sample count is turned into volts or amps. Each channel gets its DC, RMS,
 * peak, crest factor, harmonics from a DFT and THD. Each phase pairs its voltage and current
 * channels for real power, apparent power and power factor. Which cycles are measured depends on
 * whether the preset is an inrush preset.
 */
#include "measure/waveform_measurement.h"

#include "waveform/graph_point_sink.h"
#include "waveform/waveform_definition.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

// The rms of a sine that spans full scale on a voltage channel; see PhysicalValue.
constexpr double kVoltageFullScale = 55.0;
constexpr double kCurrentFullScale = 1000.0;
constexpr double kFullScaleCounts = 30000.0; // a 100 percent harmonic at level 100
constexpr double kZeroLine = 32000.0;
constexpr double kNegligibleFraction = 1e-6;  // of full scale: no phase, no THD below it
constexpr double kSampleNoiseFraction = 1e-4; // of full scale: shown in lists from here

// Cycles of the block (and of the normal view's points) that are measured.
constexpr int kInrushNormalCycle = 0;
constexpr int kInrushFirstDecayingCycle = 2;
constexpr int kInrushSteadyCycle = 14;

// Divides by the fixed cycle length, matching the 128 values of CycleValues.
double Mean(const CycleValues& values)
{
    double sum = 0;
    for (const double x : values)
        sum += x;
    return sum / kSamplesPerCycle;
}

double Rms(const CycleValues& values)
{
    double sum = 0;
    for (const double x : values)
        sum += x * x;
    return std::sqrt(sum / kSamplesPerCycle);
}

// exp(-j 2 pi k / 128) for k = 0..127. Indexing by (n x i) mod 128 keeps the angle exact
// instead of letting 2 pi n i / 128 grow large before the sine is taken.
const std::array<std::complex<double>, kSamplesPerCycle>& Twiddles()
{
    // Built once on first use and shared by every later DFT.
    static const auto table = [] {
        std::array<std::complex<double>, kSamplesPerCycle> t{};
        for (int k = 0; k < kSamplesPerCycle; ++k)
            t[k] = std::polar(1.0, -2 * std::numbers::pi * k / kSamplesPerCycle);
        return t;
    }();
    return table;
}

std::complex<double> Dft(const CycleValues& values, int n)
{
    const auto& twiddles = Twiddles();
    std::complex<double> sum = 0;
    for (int i = 0; i < kSamplesPerCycle; ++i)
        sum += values[i] * twiddles[(n * i) % kSamplesPerCycle];
    return sum;
}

// A sine delayed by d degrees has arg(X) = -90 - d, so the phase reads as the delay.
double HarmonicPhase(std::complex<double> x)
{
    // For a sine with no delay the DFT is -j times 64, arg -90, so the phase is 0. An arg of 180
    // gives -270, which is wrapped to 90; results lie in (-180, 180].
    double phase = std::fmod(-(std::arg(x) * 180 / std::numbers::pi + 90), 360.0);
    if (phase <= -180)
        phase += 360;
    else if (phase > 180)
        phase -= 360;
    return phase;
}

HarmonicReading MeasureHarmonic(const CycleValues& values, int n, double fullScale)
{
    const std::complex<double> x = Dft(values, n);
    HarmonicReading reading;
    reading.m_nNumber = n;
    // A sine of amplitude A gives abs(X) = 64 A, so sqrt(2) x 64 A / 128 = A / sqrt(2), its rms.
    // For A = 10 that is 7.07.
    reading.m_fRms = std::sqrt(2.0) * std::abs(x) / kSamplesPerCycle;
    // Below a millionth of full scale the phase is noise, so it is left without a value.
    if (reading.m_fRms >= kNegligibleFraction * fullScale)
        reading.m_fPhase = HarmonicPhase(x);
    return reading;
}

std::optional<double> Thd(const ChannelReading& reading, double fullScale)
{
    const double fundamental = reading.m_arHarmonics[0].m_fRms;
    // Without a fundamental of at least a millionth of full scale the ratio means nothing, so
    // there is no THD.
    if (fundamental < kNegligibleFraction * fullScale)
        return std::nullopt;
    double sum = 0;
    // Harmonic n sits at index n - 1; the sum runs over harmonics 2 up to kMeasuredHarmonics.
    for (int n = 2; n <= kMeasuredHarmonics; ++n)
        sum += reading.m_arHarmonics[n - 1].m_fRms * reading.m_arHarmonics[n - 1].m_fRms;
    return 100 * std::sqrt(sum) / fundamental;
}

// Collects the drawn points of all eight channels of one view.
class CPointCollector : public CGraphPointSink
{
public:
    void ClearPoints() override
    {
        for (auto& series : m_arPoints)
            series.clear();
    }
    void AddPoint(int channel, double value) override
    {
        // Points for a channel outside 0 ... kChannelCount - 1 are ignored.
        if (channel >= 0 && channel < kChannelCount)
            m_arPoints[channel].push_back(value);
    }
    void Redraw() override {}

    // The sample values of cycle n of the view (instants 128 n ... 128 n + 127).
    CycleSamples Cycle(int n) const
    {
        CycleSamples samples{};
        for (int c = 0; c < kChannelCount; ++c)
            for (int i = 0; i < kSamplesPerCycle; ++i) {
                const std::size_t index = static_cast<std::size_t>(n * kSamplesPerCycle + i);
                // Instants beyond the drawn points read as the zero line, which PhysicalValue
                // turns into 0.
                samples[c][i] = index < m_arPoints[c].size() ? m_arPoints[c][index] : kZeroLine;
            }
        return samples;
    }

private:
    std::array<std::vector<double>, kChannelCount> m_arPoints;
};

std::array<int, kChannelCount> ClipCounts(const CWaveformSynthesizer& synthesizer, int cycle)
{
    std::array<int, kChannelCount> clipped{};
    for (int c = 0; c < kChannelCount; ++c)
        clipped[c] = synthesizer.ClippedSamples(cycle, c);
    return clipped;
}

} // namespace

double FullScale(int channel)
{
    // Channels from chI1 on carry current; those before carry voltage. ChannelUnit follows the
    // same split.
    return channel >= chI1 ? kCurrentFullScale : kVoltageFullScale;
}

const char* ChannelUnit(int channel)
{
    return channel >= chI1 ? "A" : "V";
}

double PhysicalValue(double sample, int channel)
{
    // Counts above the zero line scale so that 30000 counts is the peak of a full-scale sine. A
    // voltage sample of 62000 gives 30000 / 30000 x 55 x sqrt(2) = 77.8 V, the peak of a sine of
    // 55 V rms.
    return (sample - kZeroLine) / kFullScaleCounts * FullScale(channel) * std::sqrt(2.0);
}

bool StandsAboveSampleNoise(const HarmonicReading& harmonic, int channel)
{
    return harmonic.m_fRms >= kSampleNoiseFraction * FullScale(channel);
}

std::vector<int> WaveformMeasurement::ClippedChannels() const
{
    std::vector<int> channels;
    for (int c = 0; c < kChannelCount; ++c) {
        for (const CycleReading& cycle : m_arCycles) {
            // A channel is listed once, when its first clipped cycle is found; the list is in
            // channel order.
            if (cycle.m_arChannels[c].m_nClipped > 0) {
                channels.push_back(c);
                break;
            }
        }
    }
    return channels;
}

ChannelReading MeasureChannel(int channel, const CycleValues& values, int clipped)
{
    const double fullScale = FullScale(channel);
    ChannelReading reading;
    reading.m_nChannel = channel;
    reading.m_fDc = Mean(values);
    reading.m_fRms = Rms(values);
    // The peak is the largest absolute value, so a negative swing counts as much as a positive
    // one.
    for (const double x : values)
        reading.m_fPeak = std::max(reading.m_fPeak, std::abs(x));
    // With zero rms there is no crest factor, and it stays unset.
    if (reading.m_fRms != 0)
        reading.m_fCrest = reading.m_fPeak / reading.m_fRms;
    for (int n = 1; n <= kMeasuredHarmonics; ++n)
        reading.m_arHarmonics[n - 1] = MeasureHarmonic(values, n, fullScale);
    // THD needs every harmonic measured first, so it comes after the loop.
    reading.m_fThd = Thd(reading, fullScale);
    reading.m_nClipped = clipped;
    return reading;
}

PhaseReading MeasurePhase(int phase, const CycleValues& voltage, const CycleValues& current)
{
    PhaseReading reading;
    reading.m_nPhase = phase;
    CycleValues products{};
    for (int i = 0; i < kSamplesPerCycle; ++i)
        products[i] = voltage[i] * current[i];
    // Real power is the mean of the instantaneous products; apparent power is the product of the
    // two rms values.
    reading.m_fPower = Mean(products);
    reading.m_fApparentPower = Rms(voltage) * Rms(current);
    // With zero apparent power the power factor stays unset.
    if (reading.m_fApparentPower != 0)
        reading.m_fPowerFactor = reading.m_fPower / reading.m_fApparentPower;
    return reading;
}

CycleReading MeasureCycle(const char* name, const CycleSamples& samples,
                          const std::array<int, kChannelCount>& clipped)
{
    CycleReading reading;
    reading.m_strName = name;
    reading.m_arSamples = samples;
    for (int c = 0; c < kChannelCount; ++c) {
        // Both the raw counts and the physical values are kept in the reading; every measurement
        // uses the physical values.
        for (int i = 0; i < kSamplesPerCycle; ++i)
            reading.m_arValues[c][i] = PhysicalValue(samples[c][i], c);
        reading.m_arChannels[c] = MeasureChannel(c, reading.m_arValues[c], clipped[c]);
    }
    for (int p = 1; p <= kPhaseCount; ++p) {
        // Phase p pairs voltage channel chV1 + p - 1 with current channel chI1 + p - 1.
        const int voltage = chV1 + (p - 1);
        const int current = chI1 + (p - 1);
        reading.m_arPhases[p - 1] =
            MeasurePhase(p, reading.m_arValues[voltage], reading.m_arValues[current]);
        // The total is the sum of the three real powers; apparent powers are not summed.
        reading.m_fTotalPower += reading.m_arPhases[p - 1].m_fPower;
    }
    return reading;
}

WaveformMeasurement CWaveformMeter::Measure(const WaveformDefinition& def,
                                            const CalibrationTable& cal)
{
    // Every channel is measured, whatever the operator chose to draw.
    const ChannelShowFlags allShown;
    CPointCollector normal;
    CPointCollector transient;
    // Both collectors must be filled before any cycle is cut from them.
    m_synthesizer.RecomputeWaveforms(def, cal, allShown, normal, transient);

    WaveformMeasurement measurement;
    measurement.m_nPreset = def.m_nPreset;
    measurement.m_fFrequency = def.m_fFrequency;
    const auto add = [&](const char* name, const CPointCollector& view, int viewCycle,
                         int blockCycle) {
        measurement.m_arCycles.push_back(
            MeasureCycle(name, view.Cycle(viewCycle), ClipCounts(m_synthesizer, blockCycle)));
    };
    // Inrush presets are measured at cycles 0, 2 and 14 of the normal view; other presets at cycle
    // 0 of each view.
    if (IsInrushPreset(def.m_nPreset)) {
        // The whole inrush sequence is drawn in the normal view, cycle by cycle.
        add("normal", normal, kInrushNormalCycle, kInrushNormalCycle);
        add("first-decaying", normal, kInrushFirstDecayingCycle, kInrushFirstDecayingCycle);
        add("steady", normal, kInrushSteadyCycle, kInrushSteadyCycle);
    } else {
        add("normal", normal, 0, 0);
        // The transient view's first cycle has its clip counts from block cycle 1.
        add("transient", transient, 0, 1);
    }
    return measurement;
}
