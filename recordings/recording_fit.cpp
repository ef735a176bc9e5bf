#include "recordings/recording_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace {
// Instants per cycle of the fine resampling: enough to see the record's content well above
// harmonic 64, so that none of it folds into the played harmonics.
constexpr int kFineInstants = 1024;
constexpr int kPlayableHarmonics = kSamplesPerCycle / 2; // 64; harmonic 64 itself is dropped
constexpr double kHysteresis = 0.1; // of the largest value, for the zero crossings

// Scales that put a channel beyond this (percent of full scale) are refused: the generator
// reaches 100, and the synthesis has no use for values far outside its range.
constexpr double kLargestWishPercent = 1000.0;

struct Failure
{
    std::string m_strReason;
};

std::string FormatNumber(double fValue)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", fValue);
    return buffer;
}

std::optional<std::size_t> FindRecordedChannel(const Recording& recording,
                                               const std::string& strName)
{
    for (std::size_t c = 0; c < recording.m_channels.size(); ++c)
        if (recording.m_channels[c].m_strName == strName)
            return c;
    if (!strName.empty() && strName.find_first_not_of("0123456789") == std::string::npos &&
        strName.size() < 8) {
        const std::size_t number = std::stoul(strName);
        if (number >= 1 && number <= recording.m_channels.size())
            return number - 1;
    }
    return std::nullopt;
}

// The value at time t from the four samples around it (cubic through them, for uneven times
// too); the samples must hold no missing value.
class CInterpolator
{
public:
    CInterpolator(const std::vector<double>& times, const std::vector<double>& values,
                  std::string strName)
        : m_times(times), m_values(values), m_strName(std::move(strName))
    {
    }

    double At(double t)
    {
        while (m_nAt + 2 < m_times.size() && m_times[m_nAt + 1] <= t)
            ++m_nAt;
        while (m_nAt > 0 && m_times[m_nAt] > t)
            --m_nAt;
        const std::size_t first = std::min(m_nAt > 0 ? m_nAt - 1 : 0, m_times.size() - 4);
        double sum = 0.0;
        for (std::size_t j = first; j < first + 4; ++j) {
            if (std::isnan(m_values[j]))
                throw Failure{"channel " + m_strName + " has a missing value at " +
                              std::to_string(m_times[j]) +
                              " s inside the fitted cycles; choose other cycles"};
            double weight = 1.0;
            for (std::size_t m = first; m < first + 4; ++m)
                if (m != j) {
                    const double span = m_times[j] - m_times[m];
                    weight *= span == 0.0 ? 0.0 : (t - m_times[m]) / span;
                }
            sum += weight * m_values[j];
        }
        return sum;
    }

private:
    const std::vector<double>& m_times;
    const std::vector<double>& m_values;
    std::string m_strName;
    std::size_t m_nAt = 0;
};

using FineCycle = std::vector<double>;

// kFineInstants instants of one cycle from `start`, averaged over `cycles` cycles.
FineCycle ResampleCycles(const Recording& recording, std::size_t nChannel, double fStart,
                         double fFrequency, int nCycles, double fFactor)
{
    const RecordedChannel& channel = recording.m_channels[nChannel];
    CInterpolator interpolator(recording.m_fTimes, channel.m_fValues, channel.m_strName);
    FineCycle cycle(kFineInstants, 0.0);
    for (int c = 0; c < nCycles; ++c)
        for (int i = 0; i < kFineInstants; ++i)
            cycle[i] +=
                interpolator.At(fStart + (c + static_cast<double>(i) / kFineInstants) / fFrequency);
    for (double& value : cycle) {
        value *= fFactor / nCycles;
        if (!std::isfinite(value))
            throw Failure{"channel " + channel.m_strName + " holds values too large to fit"};
    }
    return cycle;
}

// e^(-2 pi i n / kFineInstants) for n = 0..kFineInstants-1: the transform's factors, once.
const std::array<std::complex<double>, kFineInstants>& FineTwiddles()
{
    static const auto twiddles = [] {
        std::array<std::complex<double>, kFineInstants> table{};
        for (int n = 0; n < kFineInstants; ++n)
            table[n] = std::polar(1.0, -2.0 * std::numbers::pi * n / kFineInstants);
        return table;
    }();
    return twiddles;
}

// Harmonic k of the cycle as c_k with the component |c_k| cos(k theta + arg c_k) (c_0 the dc).
std::complex<double> Harmonic(const FineCycle& cycle, int k)
{
    const auto& twiddles = FineTwiddles();
    std::complex<double> sum = 0.0;
    for (int i = 0; i < kFineInstants; ++i)
        sum += cycle[i] * twiddles[(k * i) % kFineInstants];
    return sum * ((k == 0 ? 1.0 : 2.0) / kFineInstants);
}

double PhaseDegrees(std::complex<double> c)
{
    return std::arg(c) * 180.0 / std::numbers::pi + 90.0; // sine form
}

double Wrap180(double degrees)
{
    return degrees - 360.0 * std::floor((degrees + 180.0) / 360.0);
}

struct Spectrum
{
    std::array<std::complex<double>, kPlayableHarmonics + 1> m_harmonics{}; // 0..64
    double m_fRms = 0.0;
    double m_fAbove64 = 0.0; // rms of what lies above harmonic 64
};

Spectrum SpectrumOf(const FineCycle& cycle)
{
    Spectrum spectrum;
    double squares = 0.0;
    for (const double x : cycle)
        squares += x * x;
    spectrum.m_fRms = std::sqrt(squares / kFineInstants);
    double below = 0.0;
    for (int k = 0; k <= kPlayableHarmonics; ++k) {
        spectrum.m_harmonics[k] = Harmonic(cycle, k);
        const double magnitude = std::abs(spectrum.m_harmonics[k]);
        below += k == 0 ? magnitude * magnitude : magnitude * magnitude / 2.0;
    }
    spectrum.m_fAbove64 = std::sqrt(std::max(0.0, squares / kFineInstants - below));
    return spectrum;
}

// The 128 instants of harmonics 0..64 alone: the record without what cannot be played folding
// into the harmonics that can.
InstantValues PlayableInstants(const Spectrum& spectrum, double fScale)
{
    InstantValues values{};
    for (int i = 0; i < kSamplesPerCycle; ++i) {
        double sum = spectrum.m_harmonics[0].real();
        for (int k = 1; k <= kPlayableHarmonics; ++k) {
            const double angle = 2.0 * std::numbers::pi * k * i / kSamplesPerCycle;
            sum += std::abs(spectrum.m_harmonics[k]) *
                   std::cos(angle + std::arg(spectrum.m_harmonics[k]));
        }
        values[i] = sum * fScale;
    }
    return values;
}

// The played cycle as a function of time: the harmonics of the 128 played instants.
double PlayedAt(const std::array<std::complex<double>, kPlayableHarmonics>& played, double fTheta)
{
    double sum = 0.0;
    for (int k = 1; k < kPlayableHarmonics; ++k)
        sum += std::abs(played[k]) * std::cos(k * fTheta + std::arg(played[k]));
    return sum;
}

class CRecordingFitter
{
public:
    CRecordingFitter(const Recording& recording, const RecordingFitParameters& params)
        : m_recording(recording), m_params(params)
    {
    }

    RecordingFit Fit()
    {
        CheckParameters();
        ResolveChannels();
        ChooseFrequency();
        PlaceCycles();
        FitChannels();
        return std::move(m_fit);
    }

private:
    void CheckParameters() const
    {
        if (m_params.m_mappings.empty())
            throw Failure{"no channel is mapped: give --map NAME=CH"};
        if (m_params.m_nFirstCycle < 0 || m_params.m_nCycleCount < 1)
            throw Failure{"the cycle must be 0 or more and the number of cycles 1 or more"};
        if (m_recording.SampleCount() < 4)
            throw Failure{"the record holds fewer than 4 samples"};
        if (m_params.m_fFrequency < 0.0 || !std::isfinite(m_params.m_fFrequency))
            throw Failure{"the frequency must be above 0"};
    }

    void ResolveChannels()
    {
        for (const ChannelMapping& mapping : m_params.m_mappings) {
            const auto index = FindRecordedChannel(m_recording, mapping.m_strRecorded);
            if (!index)
                throw Failure{"the record has no channel \"" + mapping.m_strRecorded + "\""};
            if (mapping.m_nChannel < 0 || mapping.m_nChannel >= kChannelCount)
                throw Failure{"no generator channel for \"" + mapping.m_strRecorded + "\""};
            for (const auto& [channel, done] : m_channels)
                if (done == mapping.m_nChannel)
                    throw Failure{std::string("generator channel ") +
                                  kChannelNames[mapping.m_nChannel] + " is mapped twice"};
            const RecordedChannel& recorded = m_recording.m_channels[*index];
            double factor = 1.0;
            if (m_params.m_valueKind != RecordedValueKind::AsStored) {
                const bool primary = m_params.m_valueKind == RecordedValueKind::Primary;
                const auto conversion = recorded.ConversionFactor(primary);
                if (!conversion)
                    throw Failure{"channel " + recorded.m_strName +
                                  " gives no usable transformer ratio for " +
                                  (primary ? "primary" : "secondary") + " values"};
                factor = *conversion;
            }
            m_channels.push_back({*index, mapping.m_nChannel});
            m_factors.push_back(factor);
        }
    }

    void ChooseFrequency()
    {
        if (m_params.m_fFrequency > 0.0) {
            m_fit.m_fFrequency = m_params.m_fFrequency;
            return;
        }
        const auto measured = MeasureLineFrequency(m_recording, m_channels.front().first);
        if (!measured)
            throw Failure{"the line frequency cannot be measured on channel " +
                          m_recording.m_channels[m_channels.front().first].m_strName +
                          " (fewer than two cycles): give --frequency"};
        m_fit.m_fFrequency = *measured;
        m_fit.m_bFrequencyMeasured = true;
    }

    // The chosen cycle, then moved to the first channel's fundamental zero crossing.
    void PlaceCycles()
    {
        const double period = 1.0 / m_fit.m_fFrequency;
        const double start =
            m_recording.m_fTimes.front() + static_cast<double>(m_params.m_nFirstCycle) * period;
        const double end = start + (static_cast<double>(m_params.m_nCycleCount) + 1.0) * period;
        if (end > m_recording.m_fTimes.back()) {
            const double whole =
                std::floor((m_recording.m_fTimes.back() - m_recording.m_fTimes.front()) / period);
            throw Failure{"the record holds " + FormatNumber(whole) + " whole cycles at " +
                          FormatNumber(m_fit.m_fFrequency) + " Hz; cycles " +
                          std::to_string(m_params.m_nFirstCycle) + " to " +
                          std::to_string(static_cast<std::int64_t>(m_params.m_nFirstCycle) +
                                         m_params.m_nCycleCount) +
                          " (one spare for the reference) do not fit"};
        }
        const FineCycle reference =
            ResampleCycles(m_recording, m_channels.front().first, start, m_fit.m_fFrequency,
                           m_params.m_nCycleCount, m_factors.front());
        double shift = -PhaseDegrees(Harmonic(reference, 1));
        shift -= 360.0 * std::floor(shift / 360.0); // 0..360: later in the record, never before it
        m_fit.m_fReferenceShiftDegrees = shift;
        m_fit.m_fCycleStart = start - m_recording.m_fTimes.front();
        m_fPlayedStart = start + shift / 360.0 * period;
    }

    // Automatic scales: the largest value of a kind at kAutomaticPeakPercent.
    double ScaleFor(int nChannel, const std::vector<FineCycle>& cycles) const
    {
        if (m_params.m_fScale[nChannel] > 0.0)
            return m_params.m_fScale[nChannel];
        const bool voltage = nChannel <= chVN;
        double largest = 0.0;
        for (std::size_t n = 0; n < m_channels.size(); ++n)
            if ((m_channels[n].second <= chVN) == voltage)
                for (const double x : cycles[n])
                    largest = std::max(largest, std::abs(x));
        return largest > 0.0 ? kAutomaticPeakPercent / largest : 0.0;
    }

    void FitChannels()
    {
        std::vector<FineCycle> played;
        std::vector<Spectrum> spectra;
        std::vector<ChannelCycle> wishes;
        for (std::size_t n = 0; n < m_channels.size(); ++n) {
            played.push_back(ResampleCycles(m_recording, m_channels[n].first, m_fPlayedStart,
                                            m_fit.m_fFrequency, m_params.m_nCycleCount,
                                            m_factors[n]));
            spectra.push_back(SpectrumOf(played.back()));
        }
        for (std::size_t n = 0; n < m_channels.size(); ++n) {
            FittedChannel fitted;
            const RecordedChannel& recorded = m_recording.m_channels[m_channels[n].first];
            fitted.m_strRecorded = recorded.m_strName;
            fitted.m_strUnit = recorded.m_strUnit;
            fitted.m_nChannel = m_channels[n].second;
            fitted.m_fScale = ScaleFor(fitted.m_nChannel, played);
            const Spectrum& spectrum = spectra[n];
            fitted.m_fFundamentalRms = std::abs(spectrum.m_harmonics[1]) / std::sqrt(2.0);
            // Against the chosen cycle's own start, as the record has it.
            fitted.m_fFundamentalPhase =
                Wrap180(PhaseDegrees(spectrum.m_harmonics[1]) - m_fit.m_fReferenceShiftDegrees);
            fitted.m_fAboveHarmonic64Percent =
                spectrum.m_fRms > 0.0 ? 100.0 * spectrum.m_fAbove64 / spectrum.m_fRms : 0.0;
            wishes.push_back({fitted.m_nChannel, PlayableInstants(spectrum, fitted.m_fScale)});
            for (const double value : wishes.back().m_arValues)
                if (!(std::abs(value) <= kLargestWishPercent))
                    throw Failure{"the scale puts channel " + fitted.m_strRecorded + " at " +
                                  FormatNumber(value) +
                                  " percent of full scale; the generator reaches 100"};
            m_fit.m_channels.push_back(std::move(fitted));
        }
        WaveformDefinition base;
        ClearHarmonics(base);
        base.m_fFrequency = m_fit.m_fFrequency;
        PlayedSeries series = FitPlayedSeries(base, wishes);
        for (std::size_t n = 0; n < m_fit.m_channels.size(); ++n) {
            m_fit.m_channels[n].m_series = series.m_arChannels[n];
            m_fit.m_channels[n].m_fResidualPercent = Residual(n, m_fit.m_channels[n]);
        }
        m_fit.m_definition = series.m_definition;
    }

    // A record says nothing of the channels it is not mapped to, and the channel angles would
    // move the recorded channels against each other: both are cleared.
    static void ClearHarmonics(WaveformDefinition& def)
    {
        for (auto* table : {&def.m_fNormalScale, &def.m_fNormalPhase, &def.m_fTransientScale,
                            &def.m_fTransientPhase})
            for (auto& channel : *table)
                channel.fill(0.0);
        def.m_fV12Angle = def.m_fV23Angle = def.m_fVI1Angle = def.m_fVI2Angle = def.m_fVI3Angle =
            def.m_fV1NAngle = 0.0;
        def.m_fTransientV12Angle = def.m_fTransientV23Angle = 0.0;
    }

    // The played cycle against every recorded sample of the fitted cycles, in recorded units.
    double Residual(std::size_t n, const FittedChannel& fitted) const
    {
        if (fitted.m_fScale <= 0.0)
            return 0.0;
        std::array<std::complex<double>, kPlayableHarmonics> harmonics{};
        for (int k = 1; k < kPlayableHarmonics; ++k) {
            std::complex<double> sum = 0.0;
            for (int i = 0; i < kSamplesPerCycle; ++i)
                sum += fitted.m_series.m_arPlayed[i] *
                       std::polar(1.0, -2.0 * std::numbers::pi * k * i / kSamplesPerCycle);
            harmonics[k] = sum * (2.0 / kSamplesPerCycle);
        }
        const RecordedChannel& recorded = m_recording.m_channels[m_channels[n].first];
        const double period = 1.0 / m_fit.m_fFrequency;
        const double end = m_fPlayedStart + static_cast<double>(m_params.m_nCycleCount) * period;
        double differences = 0.0;
        double squares = 0.0;
        for (std::size_t s = 0; s < m_recording.SampleCount(); ++s) {
            const double t = m_recording.m_fTimes[s];
            if (t < m_fPlayedStart || t >= end || std::isnan(recorded.m_fValues[s]))
                continue;
            const double value = recorded.m_fValues[s] * m_factors[n];
            const double theta = 2.0 * std::numbers::pi * (t - m_fPlayedStart) / period;
            const double playedValue = PlayedAt(harmonics, theta) / fitted.m_fScale;
            differences += (playedValue - value) * (playedValue - value);
            squares += value * value;
        }
        return squares > 0.0 ? 100.0 * std::sqrt(differences / squares) : 0.0;
    }

    const Recording& m_recording;
    const RecordingFitParameters& m_params;
    std::vector<std::pair<std::size_t, int>> m_channels; // recorded index, generator channel
    std::vector<double> m_factors;                       // to primary or secondary values
    double m_fPlayedStart = 0.0;
    RecordingFit m_fit;
};
} // namespace

std::optional<double> MeasureLineFrequency(const Recording& recording, std::size_t nChannel)
{
    const std::vector<double>& values = recording.m_channels.at(nChannel).m_fValues;
    const std::vector<double>& times = recording.m_fTimes;
    double sum = 0.0;
    double largest = 0.0;
    std::size_t count = 0;
    for (const double x : values)
        if (!std::isnan(x))
            sum += x, ++count;
    if (count == 0)
        return std::nullopt;
    const double mean = sum / static_cast<double>(count);
    for (const double x : values)
        if (!std::isnan(x))
            largest = std::max(largest, std::abs(x - mean));
    const double threshold = kHysteresis * largest;
    bool armed = false; // went below -threshold since the last crossing
    std::optional<double> first;
    double last = 0.0;
    long crossings = 0;
    for (std::size_t s = 1; s < values.size(); ++s) {
        const double before = values[s - 1] - mean;
        const double now = values[s] - mean;
        if (std::isnan(before) || std::isnan(now))
            continue;
        if (now < -threshold)
            armed = true;
        if (armed && before <= 0.0 && now > 0.0) {
            const double t = times[s - 1] + (times[s] - times[s - 1]) * (-before) / (now - before);
            if (!first)
                first = t;
            else
                ++crossings;
            last = t;
            armed = false;
        }
    }
    if (crossings < 1 || !(last > *first))
        return std::nullopt;
    return static_cast<double>(crossings) / (last - *first);
}

RecordingFitResult FitRecording(const Recording& recording, const RecordingFitParameters& params)
{
    RecordingFitResult result;
    try {
        result.m_fit = CRecordingFitter(recording, params).Fit();
    } catch (const Failure& failure) {
        result.m_strProblem = failure.m_strReason;
    }
    return result;
}

std::optional<int> ChannelFromName(const std::string& strName)
{
    for (int c = 0; c < kChannelCount; ++c)
        if (strName == kChannelNames[c])
            return c;
    return std::nullopt;
}
