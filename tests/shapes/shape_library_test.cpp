#include "device/preset_read_back.h"
#include "shapes/shape_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <numeric>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr int kFine = 128 * 64; // samples of the fine evaluation of one period
constexpr int kN = 128;

using Curve = std::function<double(double)>; // theta in 0..2 pi, peak of the sine 1

WaveformDefinition ResetBase()
{
    WaveformDefinition def;
    ResetDefinition(def);
    return def;
}

double Wrap(double t)
{
    return t - std::floor(t / (2 * kPi)) * 2 * kPi;
}

// The curves as a lab describes them, written here without the library.
double PhaseFired(double alphaDeg, double t)
{
    t = Wrap(t);
    const double a = alphaDeg * kDeg;
    if (t < kPi)
        return t >= a ? std::sin(t) : 0.0;
    return t - kPi >= a ? std::sin(t) : 0.0;
}

double Burst(int on, int off, double t)
{
    t = Wrap(t);
    const double linePhase = t * (on + off);                     // radians of the line
    return linePhase < on * 2 * kPi ? std::sin(linePhase) : 0.0; // first `on` cycles conduct
}

double Square(double t)
{
    return Wrap(t) < kPi ? 1.0 : -1.0;
}

double Triangle(double t)
{
    // Rises from 0 to 1 over the first quarter, falls to -1 at three quarters.
    const double x = Wrap(t) / (2 * kPi);
    if (x < 0.25)
        return 4 * x;
    if (x < 0.75)
        return 2 - 4 * x;
    return 4 * x - 4;
}

// The value at a jump is the mean of both sides.
double Both(const Curve& f, double t)
{
    return (f(t - 1e-10) + f(t + 1e-10)) / 2;
}

// Sine form coefficient of harmonic k: the curve holds |c| sin(k t + arg c).
std::complex<double> FineHarmonic(const Curve& f, int k)
{
    std::complex<double> sum = 0;
    for (int n = 0; n < kFine; ++n) {
        const double t = 2 * kPi * n / kFine;
        sum += Both(f, t) * std::polar(1.0, -k * t);
    }
    return sum * (2.0 / kFine) * std::complex<double>(0, 1);
}

std::array<double, kN> AtInstants(const Curve& f, double scale)
{
    std::array<double, kN> v{};
    for (int i = 0; i < kN; ++i)
        v[i] = scale * Both(f, 2 * kPi * i / kN);
    return v;
}

// The played phase of harmonic k (sine form, degrees of its own) at step s.
double PlayedPhase(int k, int step)
{
    return -k * step * 2.8125;
}

double AngleDistance(double a, double b)
{
    const double r = std::fmod(std::fmod(a - b, 360.0) + 360.0, 360.0);
    return std::min(r, 360 - r);
}

struct ShapeCase
{
    const char* m_strName;
    ShapeKind m_kind;
    std::function<void(ShapeRequest&)> m_setup;
    Curve m_curve;
};

ShapeRequest RequestFor(const ShapeCase& c)
{
    ShapeRequest r;
    r.m_kind = c.m_kind;
    r.m_arChannels = {chI1};
    r.m_fLevel = 30;
    c.m_setup(r);
    return r;
}

class ShapeCurveTest : public testing::TestWithParam<ShapeCase>
{
};

// Low orders (up to 15, where the 128 instants alias little) of the played series against the
// fine-sampled transform of the curve: amplitude against the fundamental within 1 percentage
// point, phase within half of the harmonic's own step.
TEST_P(ShapeCurveTest, PlaysTheFineTransformOfItsCurve)
{
    const ShapeCase& c = GetParam();
    const ShapeRequest request = RequestFor(c);
    const ShapeResult result = BuildShape(ResetBase(), request);
    ASSERT_TRUE(result.Ok()) << result.m_strError;
    const ChannelSeries& s = result.m_series.m_arChannels.at(0);
    const int line = result.m_nLineHarmonic;
    const std::complex<double> fundamental = FineHarmonic(c.m_curve, line);
    EXPECT_NEAR(s.m_fScale[line - 1], 30.0, 0.05 * 30) << "the line's harmonic carries the level";
    for (int k = 1; k <= std::min(15 * line, 63); ++k) {
        const std::complex<double> ck = FineHarmonic(c.m_curve, k);
        const double expected = 100 * std::abs(ck) / std::abs(fundamental);
        const double played = 100 * s.m_fScale[k - 1] / s.m_fScale[line - 1];
        EXPECT_NEAR(played, expected, 1.0) << "harmonic " << k;
        if (expected > 1.0) {
            const double resolution = std::gcd(k, 128) * 2.8125;
            EXPECT_LE(AngleDistance(PlayedPhase(k, s.m_nStep[k - 1]), std::arg(ck) / kDeg),
                      resolution / 2 + 1.0)
                << "harmonic " << k;
        }
    }
}

// The wish the library compared with is the curve itself at the 128 instants (mean at jumps),
// without its dc and scaled to the played fundamental.
TEST_P(ShapeCurveTest, ComparesWithTheCurveAtTheInstants)
{
    const ShapeCase& c = GetParam();
    const ShapeResult result = BuildShape(ResetBase(), RequestFor(c));
    ASSERT_TRUE(result.Ok()) << result.m_strError;
    const ChannelSeries& s = result.m_series.m_arChannels.at(0);
    std::array<double, kN> curve = AtInstants(c.m_curve, 1.0);
    const double dc = std::accumulate(curve.begin(), curve.end(), 0.0) / kN;
    // Scale taken at the instant of the largest magnitude.
    std::size_t top = 0;
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (std::abs(curve[i] - dc) > std::abs(curve[top] - dc))
            top = i;
    const double scale = s.m_arIdeal[top] / (curve[top] - dc);
    for (int i = 0; i < kN; ++i)
        EXPECT_NEAR(s.m_arIdeal[i], scale * (curve[i] - dc), 1e-6) << "instant " << i;
}

// On every channel, each at its angle of the reset definition, what the shape writes is what
// the generator holds: its harmonic phases within the signed phase words (-327.68 ... 327.67).
TEST_P(ShapeCurveTest, EveryChannelHoldsWhatTheGeneratorTakes)
{
    ShapeRequest request = RequestFor(GetParam());
    request.m_arChannels = {chV1, chV2, chV3, chVN, chI1, chI2, chI3, chIN};
    const ShapeResult result = BuildShape(ResetBase(), request);
    ASSERT_TRUE(result.Ok()) << result.m_strError;
    WaveformDefinition def = result.m_series.m_definition;
    def.m_nPreset = 1;
    for (const std::string& problem : PresetWriteProblems(def))
        ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeCurveTest,
    testing::Values(
        ShapeCase{"Sine", ShapeKind::Sine, [](ShapeRequest&) {},
                  [](double t) { return std::sin(t); }},
        ShapeCase{"Harmonic5", ShapeKind::Harmonic,
                  [](ShapeRequest& r) {
                      r.m_nOrder = 5;
                      r.m_fPercent = 40;
                      r.m_fPhase = 30;
                  },
                  [](double t) { return std::sin(t) + 0.4 * std::sin(5 * t + 30 * kDeg); }},
        ShapeCase{"Spectrum", ShapeKind::Spectrum,
                  [](ShapeRequest& r) {
                      r.m_arSpectrum = {{3, 20, 180}, {7, 5, -45}};
                  },
                  [](double t) {
                      return std::sin(t) - 0.2 * std::sin(3 * t) +
                             0.05 * std::sin(7 * t - 45 * kDeg);
                  }},
        ShapeCase{"PhaseFired90", ShapeKind::PhaseFired, [](ShapeRequest& r) { r.m_fAngle = 90; },
                  [](double t) { return PhaseFired(90, t); }},
        ShapeCase{"PhaseFired45", ShapeKind::PhaseFired, [](ShapeRequest& r) { r.m_fAngle = 45; },
                  [](double t) { return PhaseFired(45, t); }},
        ShapeCase{"HalfWave", ShapeKind::HalfWave, [](ShapeRequest&) {},
                  [](double t) { return Wrap(t) < kPi ? std::sin(t) : 0.0; }},
        ShapeCase{"Burst2On2Off", ShapeKind::Burst,
                  [](ShapeRequest& r) {
                      r.m_nOn = 2;
                      r.m_nOff = 2;
                  },
                  [](double t) { return Burst(2, 2, t); }},
        ShapeCase{"Burst1On2Off", ShapeKind::Burst,
                  [](ShapeRequest& r) {
                      r.m_nOn = 1;
                      r.m_nOff = 2;
                  },
                  [](double t) { return Burst(1, 2, t); }},
        ShapeCase{"Clipped90", ShapeKind::Clipped, [](ShapeRequest& r) { r.m_fClip = 90; },
                  [](double t) { return std::max(-0.9, std::min(0.9, std::sin(t))); }},
        ShapeCase{"En50160", ShapeKind::En50160, [](ShapeRequest&) {},
                  [](double t) {
                      // Limits of orders 2..25, each scaled by 8 / 11.3248 (THD 8 percent).
                      const double limits[] = {2.0, 5.0, 1.0, 6.0, 0.5, 5.0, 0.5, 1.5,
                                               0.5, 3.5, 0.5, 3.0, 0.5, 0.5, 0.5, 2.0,
                                               0.5, 1.5, 0.5, 0.5, 0.5, 1.5, 0.5, 1.5};
                      double sum = 0;
                      for (const double l : limits)
                          sum += l * l;
                      const double factor = 8 / std::sqrt(sum);
                      double v = std::sin(t);
                      for (int k = 2; k <= 25; ++k)
                          v += factor * limits[k - 2] / 100 * std::sin(k * t);
                      return v;
                  }},
        ShapeCase{"Square", ShapeKind::Square, [](ShapeRequest&) {}, Square},
        ShapeCase{"Triangle", ShapeKind::Triangle, [](ShapeRequest&) {}, Triangle}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.m_strName; });

// The rms error of a played series against the curve at the instants, the ideal scaled to
// the played fundamental, computed here from amplitudes and steps.
double ErrorOfSeries(const std::array<double, kN>& ideal,
                     const std::array<std::complex<double>, 64>& harmonics /* sine form */)
{
    std::array<double, kN> played{};
    for (int k = 1; k < 64; ++k)
        for (int i = 0; i < kN; ++i)
            played[i] +=
                std::abs(harmonics[k]) * std::sin(2 * kPi * k * i / kN + std::arg(harmonics[k]));
    std::complex<double> p1 = 0, x1 = 0;
    for (int i = 0; i < kN; ++i) {
        p1 += played[i] * std::polar(1.0, -2 * kPi * i / kN);
        x1 += ideal[i] * std::polar(1.0, -2 * kPi * i / kN);
    }
    const double g = std::abs(p1) / std::abs(x1);
    double e = 0, r = 0;
    for (int i = 0; i < kN; ++i) {
        e += (played[i] - g * ideal[i]) * (played[i] - g * ideal[i]);
        r += g * ideal[i] * g * ideal[i];
    }
    return 100 * std::sqrt(e / r);
}

// Each harmonic at the nearest phase any whole step gives it: the best 63 harmonics at these
// steps, from coefficients `c` (sine form).
std::array<std::complex<double>, 64> AtBestSteps(const std::array<std::complex<double>, 64>& c)
{
    std::array<std::complex<double>, 64> placed{};
    for (int k = 1; k < 64; ++k) {
        double best = 1e9;
        for (int s = 0; s < 128; ++s) {
            const std::complex<double> candidate =
                std::polar(std::abs(c[k]), PlayedPhase(k, s) * kDeg);
            if (std::abs(candidate - c[k]) < best) {
                best = std::abs(candidate - c[k]);
                placed[k] = candidate;
            }
        }
    }
    return placed;
}

TEST(PhaseFiredTest, NinetyDegreesOnACurrentComesWithinAFifthOfAPointOfTheBest)
{
    ShapeRequest request;
    request.m_kind = ShapeKind::PhaseFired;
    request.m_arChannels = {chI1};
    request.m_fLevel = 50;
    request.m_fAngle = 90;
    const ShapeResult result = BuildShape(ResetBase(), request);
    ASSERT_TRUE(result.Ok()) << result.m_strError;
    const Curve curve = [](double t) { return PhaseFired(90, t); };
    const std::array<double, kN> ideal = AtInstants(curve, 1.0);
    // The transform of the 128 instants, each harmonic at its best step.
    std::array<std::complex<double>, 64> atInstants{};
    for (int k = 1; k < 64; ++k) {
        std::complex<double> sum = 0;
        for (int i = 0; i < kN; ++i)
            sum += ideal[i] * std::polar(1.0, -2 * kPi * k * i / kN);
        atInstants[k] = sum * (2.0 / kN) * std::complex<double>(0, 1);
    }
    const double best = ErrorOfSeries(ideal, AtBestSteps(atInstants));
    EXPECT_NEAR(best, 1.90, 0.005);
    const double printed = result.m_series.m_arChannels[0].m_figures.m_fRmsErrorPercent;
    EXPECT_NEAR(printed, best, 0.2);
    // The continuous series truncated at 63 is no good choice for these instants.
    std::array<std::complex<double>, 64> continuous{};
    for (int k = 1; k < 64; ++k)
        continuous[k] = FineHarmonic(curve, k);
    EXPECT_NEAR(ErrorOfSeries(ideal, AtBestSteps(continuous)), 4.7, 0.1);
}

TEST(BurstTest, TwoOnTwoOffPlaysTheLineAsHarmonicFourAtAQuarterOfTheFrequency)
{
    ShapeRequest request;
    request.m_kind = ShapeKind::Burst;
    request.m_arChannels = {chI1, chI2};
    request.m_fLevel = 40;
    request.m_fFrequency = 50.0;
    const ShapeResult result = BuildShape(ResetBase(), request);
    ASSERT_TRUE(result.Ok()) << result.m_strError;
    EXPECT_EQ(result.m_nLineHarmonic, 4);
    EXPECT_DOUBLE_EQ(result.m_fOutputFrequency, 12.5);
    EXPECT_DOUBLE_EQ(result.m_series.m_definition.m_fFrequency, 12.5);
    const ChannelSeries& s = result.m_series.m_arChannels[0];
    EXPECT_DOUBLE_EQ(s.m_fScale[3], 40.0);
    EXPECT_LT(s.m_fScale[1], 1e-3); // the 0.5 f line is zero
    ASSERT_FALSE(result.m_arNotes.empty());
    EXPECT_NE(result.m_arNotes[0].find("12.5 Hz"), std::string::npos) << result.m_arNotes[0];
    EXPECT_NE(result.m_arNotes[0].find("harmonic 4"), std::string::npos) << result.m_arNotes[0];
}

TEST(BurstTest, TheOutputFrequencyIsTheOneTheFileHolds)
{
    ShapeRequest request;
    request.m_kind = ShapeKind::Burst;
    request.m_nOn = 1;
    request.m_nOff = 2;
    request.m_arChannels = {chI1};
    request.m_fLevel = 30;
    request.m_fFrequency = 50.0;
    const ShapeResult result = BuildShape(ResetBase(), request);
    ASSERT_TRUE(result.Ok()) << result.m_strError;
    EXPECT_DOUBLE_EQ(result.m_fOutputFrequency, 16.666667);
    EXPECT_EQ(result.m_series.m_definition.m_fFrequency, result.m_fOutputFrequency);
}

TEST(En50160Test, TheThdUpToOrderFortyIsEightPercentAndTheScalingIsSaid)
{
    ShapeRequest request;
    request.m_kind = ShapeKind::En50160;
    request.m_arChannels = {chV1};
    const ShapeResult result = BuildShape(ResetBase(), request);
    ASSERT_TRUE(result.Ok()) << result.m_strError;
    const auto& scale = result.m_series.m_arChannels[0].m_fScale;
    double sum = 0;
    for (int k = 2; k <= 40; ++k)
        sum += scale[k - 1] * scale[k - 1];
    EXPECT_NEAR(100 * std::sqrt(sum) / scale[0], 8.0, 0.001);
    EXPECT_EQ(scale[30], 0.0);
    EXPECT_NEAR(scale[4] / scale[2], 6.0 / 5.0, 1e-4); // orders keep their limits' ratios
    ASSERT_FALSE(result.m_arNotes.empty());
    EXPECT_NE(result.m_arNotes[0].find("0.7064"), std::string::npos) << result.m_arNotes[0];
}

TEST(HalfWaveTest, TheDcIsDroppedAndSaid)
{
    ShapeRequest request;
    request.m_kind = ShapeKind::HalfWave;
    request.m_arChannels = {chI3};
    request.m_fLevel = 20;
    const ShapeResult result = BuildShape(ResetBase(), request);
    ASSERT_TRUE(result.Ok());
    // The underlying sine's peak is twice the fundamental: dc = 2 x 20 / pi.
    EXPECT_NEAR(result.m_series.m_arChannels[0].m_figures.m_fDroppedDcPercent, 40 / kPi, 1e-3);
    ASSERT_EQ(result.m_arNotes.size(), 1u);
    EXPECT_NE(result.m_arNotes[0].find("I3: dc of 12.73 %"), std::string::npos)
        << result.m_arNotes[0];
}

// V2 and V3 stand at their angles (120 and 240 degrees after V1), so a three-phase shape keeps
// the phases apart: the fundamental of V2 plays 120 degrees after V1's, within one step.
TEST(ShapeChannelsTest, EachChannelStartsAtItsAngle)
{
    ShapeRequest request;
    request.m_kind = ShapeKind::Harmonic;
    request.m_arChannels = {chV1, chV2, chV3};
    request.m_fLevel = 80;
    const ShapeResult result = BuildShape(ResetBase(), request);
    ASSERT_TRUE(result.Ok());
    const auto& channels = result.m_series.m_arChannels;
    EXPECT_EQ(channels[0].m_nStep[0], 0);
    EXPECT_LE(AngleDistance(PlayedPhase(1, channels[1].m_nStep[0]), -120), 1.41);
    EXPECT_LE(AngleDistance(PlayedPhase(1, channels[2].m_nStep[0]), -240), 1.41);
    EXPECT_LE(AngleDistance(PlayedPhase(5, channels[1].m_nStep[4]), -600), 1.41);
}

TEST(ShapeClippingTest, AShapeBeyondTheRangeIsRefusedWithTheHighestLevel)
{
    ShapeRequest request;
    request.m_kind = ShapeKind::PhaseFired;
    request.m_arChannels = {chI1};
    request.m_fLevel = 70; // the fundamental is 0.59 of the sine's peak: 118 percent
    const ShapeResult refused = BuildShape(ResetBase(), request);
    ASSERT_FALSE(refused.Ok());
    const std::string marker = "--level at most ";
    const std::size_t at = refused.m_strError.find(marker);
    ASSERT_NE(at, std::string::npos) << refused.m_strError;
    request.m_fLevel = std::stod(refused.m_strError.substr(at + marker.size()));
    EXPECT_LT(request.m_fLevel, 70);
    const ShapeResult accepted = BuildShape(ResetBase(), request);
    ASSERT_TRUE(accepted.Ok()) << accepted.m_strError;
    EXPECT_GT(accepted.m_series.m_arChannels[0].m_figures.m_fPeakPercent, 100);
}

struct RefusalCase
{
    const char* m_strName;
    std::function<void(ShapeRequest&)> m_setup;
    const char* m_strReason;
};

class ShapeRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(ShapeRefusalTest, SaysWhy)
{
    ShapeRequest request;
    request.m_arChannels = {chV1};
    request.m_fLevel = 50;
    GetParam().m_setup(request);
    const ShapeResult result = BuildShape(ResetBase(), request);
    ASSERT_FALSE(result.Ok());
    EXPECT_NE(result.m_strError.find(GetParam().m_strReason), std::string::npos)
        << result.m_strError;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeRefusalTest,
    testing::Values(
        RefusalCase{"NoChannel", [](ShapeRequest& r) { r.m_arChannels.clear(); },
                    "at least one channel"},
        RefusalCase{"LevelZero", [](ShapeRequest& r) { r.m_fLevel = 0; }, "--level"},
        RefusalCase{"LevelNotANumber", [](ShapeRequest& r) { r.m_fLevel = std::nan(""); },
                    "--level"},
        RefusalCase{"FrequencyZero", [](ShapeRequest& r) { r.m_fFrequency = 0.0; }, "--frequency"},
        RefusalCase{"Order64",
                    [](ShapeRequest& r) {
                        r.m_kind = ShapeKind::Harmonic;
                        r.m_nOrder = 64;
                    },
                    "--order"},
        RefusalCase{"Angle180",
                    [](ShapeRequest& r) {
                        r.m_kind = ShapeKind::PhaseFired;
                        r.m_fAngle = 180;
                    },
                    "--angle"},
        RefusalCase{"BurstNoOn",
                    [](ShapeRequest& r) {
                        r.m_kind = ShapeKind::Burst;
                        r.m_nOn = 0;
                    },
                    "--on"},
        RefusalCase{"BurstTooLong",
                    [](ShapeRequest& r) {
                        r.m_kind = ShapeKind::Burst;
                        r.m_nOn = 40;
                        r.m_nOff = 24;
                    },
                    "at most 63"},
        RefusalCase{"ClipZero",
                    [](ShapeRequest& r) {
                        r.m_kind = ShapeKind::Clipped;
                        r.m_fClip = 0;
                    },
                    "--clip"},
        RefusalCase{"SpectrumEmpty", [](ShapeRequest& r) { r.m_kind = ShapeKind::Spectrum; },
                    "no harmonic"},
        RefusalCase{"SpectrumTwice",
                    [](ShapeRequest& r) {
                        r.m_kind = ShapeKind::Spectrum;
                        r.m_arSpectrum = {{3, 1, 0}, {3, 2, 0}};
                    },
                    "given twice"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.m_strName; });

TEST(ShapeKindTest, NamesGoBothWays)
{
    for (const ShapeKind kind : kShapeKinds)
        EXPECT_EQ(ShapeKindFromName(ShapeKindName(kind)), kind);
    EXPECT_FALSE(ShapeKindFromName("Sine").has_value());
}

} // namespace
