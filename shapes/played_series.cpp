#include "shapes/played_series.h"

#include "measure/waveform_measurement.h"
#include "waveform/calibration_table.h"
#include "waveform/graph_point_sink.h"
#include "waveform/waveform_synthesizer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr double kFileDecimals = 1e6; // a definition file holds six decimals
// Amplitudes below this (percent of full scale) are rounding noise of the transform: they
// would round to a scale of 0 anyway and get no phase.
constexpr double kNegligibleAmplitude = 5e-7;
constexpr int kNyquistHarmonic = kSamplesPerCycle / 2;

double RoundToFile(double x)
{
    return RoundedAsFileHolds(x);
}

double Positive360(double degrees)
{
    return degrees - std::floor(degrees / 360) * 360;
}

// The angle modulo 360 within -180 ... 180: a phase the generator's signed phase words hold
// (they end at 327.67 degrees), where 0 ... 360 would not.
double Signed180(double degrees)
{
    const double r = Positive360(degrees);
    return r > 180 ? r - 360 : r;
}

// Distance of an angle from 0 modulo 360, 0..180.
double DistanceFromZero(double degrees)
{
    const double r = Positive360(degrees);
    return std::min(r, 360 - r);
}

int Modulo128(std::int64_t n)
{
    return static_cast<int>(((n % kSamplesPerCycle) + kSamplesPerCycle) % kSamplesPerCycle);
}

// exp(-j 2 pi a / 128) for a = 0..127, indexed by (k i) mod 128 so the angle stays exact.
const std::array<std::complex<double>, kSamplesPerCycle>& Twiddles()
{
    static const auto table = [] {
        std::array<std::complex<double>, kSamplesPerCycle> t{};
        for (int a = 0; a < kSamplesPerCycle; ++a) {
            const double angle = -2 * std::numbers::pi * a / kSamplesPerCycle;
            t[static_cast<std::size_t>(a)] = {std::cos(angle), std::sin(angle)};
        }
        return t;
    }();
    return table;
}

// 2/128 of the transform at harmonic k: the component reads A cos(k theta + arg).
std::complex<double> HalfSpectrum(const InstantValues& values, int k)
{
    const auto& twiddles = Twiddles();
    std::complex<double> sum = 0;
    for (int i = 0; i < kSamplesPerCycle; ++i)
        sum += values[i] * twiddles[static_cast<std::size_t>((k * i) % kSamplesPerCycle)];
    return sum * (2.0 / kSamplesPerCycle);
}

double Mean(const InstantValues& values)
{
    double sum = 0;
    for (const double x : values)
        sum += x;
    return sum / kSamplesPerCycle;
}

double SumOfSquares(const InstantValues& values)
{
    double sum = 0;
    for (const double x : values)
        sum += x * x;
    return sum;
}

// The phase a definition holds so that the channel's angle plus it truncates to `step`: the
// start of the step, or its middle where rounding the start to six decimals lands in the step
// before; within -180 ... 180 degrees, which the generator holds.
double DefinitionPhase(const WaveformDefinition& def, int channel, int step)
{
    const double start = step * kSampleStepDegrees - ChannelOffset(def, channel, false);
    const double middle = Signed180(start + kSampleStepDegrees / 2);
    for (const double candidate : {Signed180(start), middle}) {
        const double phase = RoundToFile(candidate);
        if (Modulo128(SampleShift(def, channel, false, phase)) == step)
            return phase;
    }
    return RoundToFile(middle);
}

// Collects the drawn points of the normal cycle.
class CNormalCycleSink : public CGraphPointSink
{
public:
    void ClearPoints() override { m_arCount.fill(0); }
    void AddPoint(int channel, double value) override
    {
        if (channel < 0 || channel >= kChannelCount || m_arCount[channel] >= kSamplesPerCycle)
            return;
        m_arPoints[channel][m_arCount[channel]++] = value;
    }
    void Redraw() override {}

    const InstantValues& Points(int channel) const { return m_arPoints[channel]; }

private:
    std::array<InstantValues, kChannelCount> m_arPoints{};
    std::array<int, kChannelCount> m_arCount{};
};

class CDiscardingSink : public CGraphPointSink
{
public:
    void ClearPoints() override {}
    void AddPoint(int, double) override {}
    void Redraw() override {}
};

double ThdPercent(int channel, const InstantValues& percent)
{
    CycleValues values{};
    for (int i = 0; i < kSamplesPerCycle; ++i)
        values[i] = percent[i] / 100 * FullScale(channel);
    return MeasureChannel(channel, values, 0).m_fThd.value_or(0.0);
}

// Places the harmonics of one wish (already on the synthesis's instants) into the definition.
ChannelSeries PlaceHarmonics(WaveformDefinition& def, int channel, const InstantValues& wish)
{
    ChannelSeries series;
    series.m_nChannel = channel;
    const double levelFactor = def.m_fNormalLevel > 0 && std::isfinite(def.m_fNormalLevel)
                                   ? 100 / def.m_fNormalLevel
                                   : 0.0;
    const bool takesPhases = HasChannelOffset(channel);
    for (int k = 1; k < kNyquistHarmonic; ++k) {
        const std::complex<double> x = HalfSpectrum(wish, k);
        const double amplitude = std::abs(x);
        if (amplitude < kNegligibleAmplitude)
            continue;
        const double phi = std::arg(x) * 180 / std::numbers::pi + 90; // sine form
        const int best = BestPhaseStep(k, phi);
        const int step = takesPhases ? best : 0;
        if (!takesPhases &&
            DistanceFromZero(phi + k * best * kSampleStepDegrees) < DistanceFromZero(phi) - 1e-9)
            series.m_figures.m_bPhasesIgnored = true;
        series.m_fScale[k - 1] = RoundToFile(amplitude * levelFactor);
        series.m_fPhase[k - 1] = takesPhases ? DefinitionPhase(def, channel, step) : 0.0;
        series.m_nStep[k - 1] = step;
    }
    series.m_figures.m_fDroppedDcPercent = Mean(wish);
    series.m_figures.m_fDroppedHarmonic64Percent =
        std::abs(HalfSpectrum(wish, kNyquistHarmonic)) / 2;
    def.m_fNormalScale[channel] = {};
    def.m_fNormalPhase[channel] = {};
    for (int s = 0; s < kSlotCount; ++s) {
        def.m_fNormalScale[channel][s] = series.m_fScale[s];
        def.m_fNormalPhase[channel][s] = series.m_fPhase[s];
    }
    return series;
}

// The figures of one channel from its wish and what the synthesis played.
void CompareWithWish(ChannelSeries& series, const InstantValues& wish, const InstantValues& played)
{
    PlayedFigures& figures = series.m_figures;
    InstantValues ideal{};
    const double dc = Mean(wish);
    for (int i = 0; i < kSamplesPerCycle; ++i)
        ideal[i] = wish[i] - dc;
    const double wishedFundamental = std::abs(HalfSpectrum(ideal, 1));
    const double playedFundamental = std::abs(HalfSpectrum(played, 1));
    // A wish without a fundamental (a harmonic alone) is compared as it stands.
    const bool scalable =
        wishedFundamental >= kNegligibleAmplitude && playedFundamental >= kNegligibleAmplitude;
    const double gain = scalable ? playedFundamental / wishedFundamental : 1.0;
    InstantValues difference{};
    for (int i = 0; i < kSamplesPerCycle; ++i) {
        ideal[i] = ideal[i] * gain;
        difference[i] = played[i] - ideal[i];
    }
    const double idealSquares = SumOfSquares(ideal);
    figures.m_fRmsErrorPercent =
        idealSquares > 0 ? 100 * std::sqrt(SumOfSquares(difference) / idealSquares) : 0.0;
    for (const double x : played)
        figures.m_fPeakPercent = std::max(figures.m_fPeakPercent, std::abs(x));
    figures.m_fThdPercent = ThdPercent(series.m_nChannel, played);
    figures.m_fIdealThdPercent = ThdPercent(series.m_nChannel, ideal);
    series.m_arIdeal = ideal;
    series.m_arPlayed = played;
}

} // namespace

double RoundedAsFileHolds(double value)
{
    const double r = std::round(value * kFileDecimals) / kFileDecimals;
    return r == 0 ? 0.0 : r; // no "-0.000000" in a file
}

InstantValues ToSynthesisInstants(const InstantValues& values, int reference)
{
    InstantValues shifted{};
    for (int i = 0; i < kSamplesPerCycle; ++i)
        shifted[i] = values[Modulo128(static_cast<std::int64_t>(i) - reference)];
    return shifted;
}

int BestPhaseStep(int harmonic, double phiDegrees)
{
    int best = 0;
    double bestDistance = 361.0;
    for (int s = 0; s < kSamplesPerCycle; ++s) {
        const double distance = DistanceFromZero(phiDegrees + harmonic * s * kSampleStepDegrees);
        if (distance < bestDistance - 1e-9) {
            best = s;
            bestDistance = distance;
        }
    }
    return best;
}

PlayedSeries FitPlayedSeries(const WaveformDefinition& base,
                             const std::vector<ChannelCycle>& cycles)
{
    PlayedSeries result;
    result.m_definition = base;
    WaveformDefinition& def = result.m_definition;
    const int reference = Modulo128(SampleShift(def, chV1, false, 0.0));
    std::vector<InstantValues> wishes;
    for (const ChannelCycle& cycle : cycles) {
        if (cycle.m_nChannel < 0 || cycle.m_nChannel >= kChannelCount)
            continue;
        const InstantValues wish = ToSynthesisInstants(cycle.m_arValues, reference);
        auto same =
            std::find_if(result.m_arChannels.begin(), result.m_arChannels.end(),
                         [&](const ChannelSeries& s) { return s.m_nChannel == cycle.m_nChannel; });
        ChannelSeries series = PlaceHarmonics(def, cycle.m_nChannel, wish);
        if (same != result.m_arChannels.end()) {
            wishes[static_cast<std::size_t>(same - result.m_arChannels.begin())] = wish;
            *same = series;
        } else {
            result.m_arChannels.push_back(series);
            wishes.push_back(wish);
        }
    }
    // What is played is the normal cycle; the inrush preset would play other cycles.
    WaveformDefinition played = def;
    if (IsInrushPreset(played.m_nPreset))
        played.m_nPreset = -1;
    CWaveformSynthesizer synthesizer;
    CNormalCycleSink normal;
    CDiscardingSink transient;
    synthesizer.RecomputeWaveforms(played, CalibrationTable(), ChannelShowFlags(), normal,
                                   transient);
    for (std::size_t n = 0; n < result.m_arChannels.size(); ++n) {
        ChannelSeries& series = result.m_arChannels[n];
        InstantValues percent{};
        for (int i = 0; i < kSamplesPerCycle; ++i)
            percent[i] =
                (normal.Points(series.m_nChannel)[i] - def.m_fMidScale) / kCountsPerPercent;
        CompareWithWish(series, wishes[n], percent);
        series.m_figures.m_nClippedInstants = synthesizer.ClippedSamples(0, series.m_nChannel);
    }
    return result;
}
