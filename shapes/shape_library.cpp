#include "shapes/shape_library.h"

#include "files/number_text.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
constexpr int kHighestPlayedOrder = 63;
constexpr double kEn50160ThdLimit = 8.0; // percent, orders 2..40
constexpr double kJumpSide = 1e-9;       // radians either side of an instant
constexpr double kWorthSaying = 0.005;   // percent of full scale

struct KindName
{
    ShapeKind m_kind;
    const char* m_strName;
};

constexpr std::array<KindName, kShapeKinds.size()> kKindNames{{
    {ShapeKind::Sine, "sine"},
    {ShapeKind::Harmonic, "harmonic"},
    {ShapeKind::Spectrum, "spectrum"},
    {ShapeKind::PhaseFired, "phase-fired"},
    {ShapeKind::HalfWave, "half-wave"},
    {ShapeKind::Burst, "burst"},
    {ShapeKind::Clipped, "clipped"},
    {ShapeKind::En50160, "en50160"},
    {ShapeKind::Square, "square"},
    {ShapeKind::Triangle, "triangle"},
}};

// Limits of the harmonic voltages in percent of the fundamental, orders 2..25; none above.
constexpr std::array<double, 26> kEn50160Limits{0,   0,   2.0, 5.0, 1.0, 6.0, 0.5, 5.0, 0.5,
                                                1.5, 0.5, 3.5, 0.5, 3.0, 0.5, 0.5, 0.5, 2.0,
                                                0.5, 1.5, 0.5, 0.5, 0.5, 1.5, 0.5, 1.5};

double Reduced(double theta)
{
    return theta - std::floor(theta / (2 * kPi)) * 2 * kPi;
}

int LineHarmonic(const ShapeRequest& request)
{
    return request.m_kind == ShapeKind::Burst ? request.m_nOn + request.m_nOff : 1;
}

double En50160Thd()
{
    double sum = 0;
    for (const double limit : kEn50160Limits)
        sum += limit * limit;
    return std::sqrt(sum);
}

// The factor every EN 50160 order is given so that the THD stays within its limit.
double En50160Factor()
{
    return std::min(1.0, kEn50160ThdLimit / En50160Thd());
}

double SpectrumValue(const std::vector<SpectrumLine>& lines, double theta)
{
    const bool hasFundamental = std::any_of(lines.begin(), lines.end(),
                                            [](const SpectrumLine& l) { return l.m_nOrder == 1; });
    double value = hasFundamental ? 0.0 : std::sin(theta);
    for (const SpectrumLine& line : lines)
        value += line.m_fPercent / 100 * std::sin(line.m_nOrder * theta + line.m_fPhase * kDegree);
    return value;
}

double PhaseFiredValue(double alpha, double t)
{
    const bool conducting = (t >= alpha && t < kPi) || t >= kPi + alpha;
    return conducting ? std::sin(t) : 0.0;
}

double BurstValue(int on, int cycles, double t)
{
    return t < 2 * kPi * on / cycles ? std::sin(cycles * t) : 0.0;
}

double En50160Value(double theta)
{
    double value = std::sin(theta);
    const double factor = En50160Factor();
    for (int k = 2; k < static_cast<int>(kEn50160Limits.size()); ++k)
        value += factor * kEn50160Limits[static_cast<std::size_t>(k)] / 100 * std::sin(k * theta);
    return value;
}

std::optional<std::string> CheckShapeParameters(const ShapeRequest& r)
{
    switch (r.m_kind) {
    case ShapeKind::Harmonic:
        if (r.m_nOrder < 2 || r.m_nOrder > kHighestPlayedOrder)
            return "--order must be 2..63 (harmonic 64 plays as 0 at every instant)";
        if (!(r.m_fPercent >= 0 && r.m_fPercent <= 1000))
            return "--percent must be 0..1000";
        if (!std::isfinite(r.m_fPhase))
            return "--phase must be a number of degrees";
        break;
    case ShapeKind::Spectrum: {
        if (r.m_arSpectrum.empty())
            return "the spectrum table has no harmonic";
        std::array<bool, kHighestPlayedOrder + 1> seen{};
        for (const SpectrumLine& line : r.m_arSpectrum) {
            if (const auto reason = CheckSpectrumLine(line))
                return "spectrum order " + std::to_string(line.m_nOrder) + ": " + *reason;
            if (std::exchange(seen[static_cast<std::size_t>(line.m_nOrder)], true))
                return "spectrum order " + std::to_string(line.m_nOrder) + " given twice";
        }
        break;
    }
    case ShapeKind::PhaseFired:
        if (!(r.m_fAngle >= 0 && r.m_fAngle < 180))
            return "--angle must be at least 0 and below 180 degrees";
        break;
    case ShapeKind::Burst:
        if (r.m_nOn < 1 || r.m_nOff < 0 || r.m_nOn > kHighestPlayedOrder ||
            r.m_nOn + r.m_nOff > kHighestPlayedOrder)
            return "--on must be at least 1, --off at least 0, and on + off at most 63 "
                   "(the line plays as harmonic on + off)";
        break;
    case ShapeKind::Clipped:
        if (!(r.m_fClip > 0 && r.m_fClip <= 100))
            return "--clip must be above 0 and at most 100 percent of the peak";
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> CheckRequest(const WaveformDefinition& base, const ShapeRequest& r)
{
    if (r.m_arChannels.empty())
        return "give at least one channel";
    for (const int c : r.m_arChannels)
        if (c < 0 || c >= kChannelCount)
            return "unknown channel";
    if (!(r.m_fLevel > 0 && r.m_fLevel <= 1000))
        return "--level must be above 0 and at most 1000 percent of full scale";
    const double frequency = r.m_fFrequency.value_or(base.m_fFrequency);
    if (!(frequency > 0 && frequency <= 1e6))
        return "--frequency must be above 0 Hz";
    if (!(base.m_fNormalLevel > 0 && std::isfinite(base.m_fNormalLevel)))
        return "the definition's level is 0: no scale can reach a level";
    return CheckShapeParameters(r);
}

// Where channel c's shape starts, in radians after the shared reference: its angle from V1;
// VN and IN take no angle and start where the synthesis's cycle does.
double ChannelStart(const WaveformDefinition& def, int channel)
{
    if (HasChannelOffset(channel))
        return (ChannelOffset(def, channel, false) - ChannelOffset(def, chV1, false)) * kDegree;
    const std::int64_t reference = SampleShift(def, chV1, false, 0.0);
    return -static_cast<double>(reference % kSamplesPerCycle) * kSampleStepAngle;
}

// The unit shape at the 128 instants of a channel, the mean of both sides at each instant.
InstantValues UnitInstants(const ShapeRequest& request, double start)
{
    InstantValues values{};
    for (int i = 0; i < kSamplesPerCycle; ++i) {
        const double theta = i * kSampleStepAngle - start;
        values[i] =
            (ShapeValue(request, theta - kJumpSide) + ShapeValue(request, theta + kJumpSide)) / 2;
    }
    return values;
}

double Amplitude(const InstantValues& values, int k)
{
    std::complex<double> sum = 0;
    for (int i = 0; i < kSamplesPerCycle; ++i)
        sum +=
            values[i] * std::polar(1.0, -2 * kPi * ((k * i) % kSamplesPerCycle) / kSamplesPerCycle);
    return 2 * std::abs(sum) / kSamplesPerCycle;
}

double Mean(const InstantValues& values)
{
    double sum = 0;
    for (const double x : values)
        sum += x;
    return sum / kSamplesPerCycle;
}

double AcPeak(const InstantValues& values)
{
    const double dc = Mean(values);
    double peak = 0;
    for (const double x : values)
        peak = std::max(peak, std::abs(x - dc));
    return peak;
}

std::string Percent(double value)
{
    return FormatFixed(value, 2) + " %";
}

void SayWhatWasDropped(const ChannelSeries& series, std::vector<std::string>& notes)
{
    const std::string name = kChannelNames[static_cast<std::size_t>(series.m_nChannel)];
    const PlayedFigures& f = series.m_figures;
    if (std::abs(f.m_fDroppedDcPercent) >= kWorthSaying)
        notes.push_back(name + ": dc of " + Percent(f.m_fDroppedDcPercent) +
                        " of full scale dropped (the generator plays no dc)");
    if (f.m_fDroppedHarmonic64Percent >= kWorthSaying)
        notes.push_back(name + ": harmonic 64 of " + Percent(f.m_fDroppedHarmonic64Percent) +
                        " of full scale dropped (it plays as 0 at every instant)");
    if (f.m_bPhasesIgnored)
        notes.push_back(name +
                        ": harmonic phases have no effect on this channel; played at phase 0");
}

void SayWhatWasSet(const ShapeRequest& request, double line, ShapeResult& result)
{
    if (request.m_kind == ShapeKind::Burst)
        result.m_arNotes.push_back(
            "output frequency set to " + FormatShortest(result.m_fOutputFrequency) + " Hz (" +
            FormatShortest(line) + " Hz / " + std::to_string(result.m_nLineHarmonic) +
            ") so that the " + FormatShortest(line) + " Hz line plays as harmonic " +
            std::to_string(result.m_nLineHarmonic) + "; the level is that of the line's harmonic");
    if (request.m_kind == ShapeKind::En50160)
        result.m_arNotes.push_back(
            "every order 2..25 at its limit scaled by " + FormatFixed(En50160Factor(), 4) +
            " so that the THD up to order 40 is " + Percent(En50160Thd() * En50160Factor()) +
            " (at the limits " + Percent(En50160Thd()) + ")");
}

std::optional<std::string> RefuseClipping(const ShapeRequest& request,
                                          const WaveformDefinition& def,
                                          const std::vector<ChannelCycle>& cycles,
                                          const PlayedSeries& series)
{
    const double range = def.m_fMidScale / kCountsPerPercent;
    for (std::size_t n = 0; n < series.m_arChannels.size(); ++n) {
        if (series.m_arChannels[n].m_figures.m_nClippedInstants == 0)
            continue;
        const double peak = AcPeak(cycles[n].m_arValues);
        return std::string("the peak of ") +
               kChannelNames[static_cast<std::size_t>(cycles[n].m_nChannel)] + " would be " +
               Percent(peak) + " of full scale, beyond the generator's range of " + Percent(range) +
               ": --level at most " +
               FormatFixed(std::floor(request.m_fLevel * range / peak * 100) / 100, 2);
    }
    return std::nullopt;
}

} // namespace

const char* ShapeKindName(ShapeKind kind)
{
    for (const KindName& entry : kKindNames)
        if (entry.m_kind == kind)
            return entry.m_strName;
    return "";
}

std::optional<ShapeKind> ShapeKindFromName(std::string_view name)
{
    for (const KindName& entry : kKindNames)
        if (name == entry.m_strName)
            return entry.m_kind;
    return std::nullopt;
}

double* ShapeNumberOption(ShapeRequest& request, std::string_view name)
{
    for (const auto& [option, field] :
         {std::pair{"percent", &ShapeRequest::m_fPercent},
          std::pair{"phase", &ShapeRequest::m_fPhase}, std::pair{"angle", &ShapeRequest::m_fAngle},
          std::pair{"clip", &ShapeRequest::m_fClip}})
        if (name == option)
            return &(request.*field);
    return nullptr;
}

int* ShapeCountOption(ShapeRequest& request, std::string_view name)
{
    for (const auto& [option, field] :
         {std::pair{"order", &ShapeRequest::m_nOrder}, std::pair{"on", &ShapeRequest::m_nOn},
          std::pair{"off", &ShapeRequest::m_nOff}})
        if (name == option)
            return &(request.*field);
    return nullptr;
}

double En50160Limit(int order)
{
    if (order < 0 || order >= static_cast<int>(kEn50160Limits.size()))
        return 0.0;
    return kEn50160Limits[static_cast<std::size_t>(order)];
}

double ShapeValue(const ShapeRequest& request, double theta)
{
    const double t = Reduced(theta);
    switch (request.m_kind) {
    case ShapeKind::Sine:
        return std::sin(theta);
    case ShapeKind::Harmonic:
        return std::sin(theta) +
               request.m_fPercent / 100 *
                   std::sin(request.m_nOrder * theta + request.m_fPhase * kDegree);
    case ShapeKind::Spectrum:
        return SpectrumValue(request.m_arSpectrum, theta);
    case ShapeKind::PhaseFired:
        return PhaseFiredValue(request.m_fAngle * kDegree, t);
    case ShapeKind::HalfWave:
        return std::max(std::sin(theta), 0.0);
    case ShapeKind::Burst:
        return BurstValue(request.m_nOn, LineHarmonic(request), t);
    case ShapeKind::Clipped: {
        const double top = request.m_fClip / 100;
        return std::clamp(std::sin(theta), -top, top);
    }
    case ShapeKind::En50160:
        return En50160Value(theta);
    case ShapeKind::Square:
        return t < kPi ? 1.0 : -1.0;
    case ShapeKind::Triangle:
        return 2 / kPi * std::asin(std::sin(theta));
    }
    return 0.0;
}

ShapeResult BuildShape(const WaveformDefinition& base, const ShapeRequest& request)
{
    ShapeResult result;
    if (const auto error = CheckRequest(base, request)) {
        result.m_strError = *error;
        return result;
    }
    WaveformDefinition def = base;
    const double line = request.m_fFrequency.value_or(base.m_fFrequency);
    result.m_nLineHarmonic = LineHarmonic(request);
    result.m_fOutputFrequency = RoundedAsFileHolds(line / result.m_nLineHarmonic);
    def.m_fFrequency = result.m_fOutputFrequency;

    const double unitLevel = Amplitude(UnitInstants(request, 0.0), result.m_nLineHarmonic);
    if (unitLevel < 1e-9) {
        result.m_strError = "the shape has no fundamental with these parameters";
        return result;
    }
    const double gain = request.m_fLevel / unitLevel;
    std::vector<ChannelCycle> cycles;
    for (const int c : request.m_arChannels) {
        if (std::any_of(cycles.begin(), cycles.end(),
                        [c](const ChannelCycle& k) { return k.m_nChannel == c; }))
            continue;
        ChannelCycle cycle{c, UnitInstants(request, ChannelStart(def, c))};
        for (double& x : cycle.m_arValues)
            x *= gain;
        cycles.push_back(cycle);
    }
    result.m_series = FitPlayedSeries(def, cycles);
    if (const auto error = RefuseClipping(request, def, cycles, result.m_series)) {
        result.m_strError = *error;
        return result;
    }
    SayWhatWasSet(request, line, result);
    for (const ChannelSeries& series : result.m_series.m_arChannels)
        SayWhatWasDropped(series, result.m_arNotes);
    return result;
}
