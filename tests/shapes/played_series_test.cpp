#include "shapes/played_series.h"

#include "waveform/calibration_table.h"
#include "waveform/waveform_synthesizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180;

WaveformDefinition ResetBase()
{
    WaveformDefinition def;
    ResetDefinition(def);
    return def;
}

// amplitude sin(k theta + phi) at the 128 instants of the shared reference.
InstantValues Sine(double amplitude, int k, double phiDegrees)
{
    InstantValues v{};
    for (int i = 0; i < kSamplesPerCycle; ++i)
        v[i] = amplitude *
               std::sin(k * i * 2 * std::numbers::pi / kSamplesPerCycle + phiDegrees * kDegree);
    return v;
}

InstantValues Sum(const InstantValues& a, const InstantValues& b)
{
    InstantValues v{};
    for (int i = 0; i < kSamplesPerCycle; ++i)
        v[i] = a[i] + b[i];
    return v;
}

// What an independent synthesis of the definition plays on a channel, percent of full scale.
InstantValues Played(const WaveformDefinition& def, int channel)
{
    CWaveformSynthesizer synthesizer;
    InstantValues v{};
    for (int i = 0; i < kSamplesPerCycle; ++i)
        v[i] = (synthesizer.ComputeSample(def, CalibrationTable(), channel, i, false, false) -
                def.m_fMidScale) /
               300.0;
    return v;
}

struct StepCase
{
    const char* m_strName;
    int m_nHarmonic;
    double m_fPhi;
    int m_nStep;
};

class BestPhaseStepTest : public testing::TestWithParam<StepCase>
{
};

TEST_P(BestPhaseStepTest, FindsTheNearestStep)
{
    EXPECT_EQ(BestPhaseStep(GetParam().m_nHarmonic, GetParam().m_fPhi), GetParam().m_nStep);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BestPhaseStepTest,
    testing::Values(
        // -32.48 + 12 x 2.8125 = +1.27, nearer than 11 steps (-1.54).
        StepCase{"FundamentalLagging", 1, -32.48, 12}, StepCase{"FundamentalAtZero", 1, 0.0, 0},
        // 63 x 32 x 2.8125 = 5670 = 15.75 x 360 puts +90 exactly on 0. Dividing instead
        // (-90 / 63 = -1.43 degrees, truncated to step 127) would play it at 272.8 degrees.
        StepCase{"Harmonic63", 63, 90.0, 32},
        // Even harmonic 2 moves 5.625 per step: 10 + 62 x 5.625 = 358.75, 1.25 from 0.
        StepCase{"Harmonic2", 2, 10.0, 62},
        // Harmonic 32 moves 90 degrees a step: -90 needs one step.
        StepCase{"Harmonic32", 32, -90.0, 1}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.m_strName; });

TEST(BestPhaseStepTest, NoOtherStepComesNearer)
{
    for (int k = 1; k < 64; ++k)
        for (double phi = -180; phi < 180; phi += 7.3) {
            const auto distance = [&](int s) {
                const double r = std::fmod(std::fmod(phi + k * s * 2.8125, 360.0) + 360.0, 360.0);
                return std::min(r, 360 - r);
            };
            const double found = distance(BestPhaseStep(k, phi));
            for (int s = 0; s < 128; ++s)
                ASSERT_LE(found, distance(s) + 1e-9) << "k " << k << " phi " << phi;
        }
}

TEST(PlayedSeriesTest, ASinePlaysAtItsLevelWithoutError)
{
    const PlayedSeries result = FitPlayedSeries(ResetBase(), {{chI1, Sine(50, 1, 0)}});
    ASSERT_EQ(result.m_arChannels.size(), 1u);
    const ChannelSeries& s = result.m_arChannels[0];
    EXPECT_DOUBLE_EQ(s.m_fScale[0], 50.0);
    EXPECT_DOUBLE_EQ(s.m_fPhase[0], 0.0);
    for (int slot = 1; slot < kSlotCount; ++slot)
        EXPECT_EQ(s.m_fScale[slot], 0.0) << slot;
    EXPECT_LT(s.m_figures.m_fRmsErrorPercent, 0.01);
    EXPECT_NEAR(s.m_figures.m_fPeakPercent, 50.0, 0.01);
    EXPECT_LT(s.m_figures.m_fThdPercent, 0.01);
    EXPECT_EQ(s.m_figures.m_nClippedInstants, 0);
    EXPECT_EQ(result.m_definition.m_fNormalScale[chI1][0], 50.0);
}

TEST(PlayedSeriesTest, TheLevelOfTheDefinitionDividesTheScales)
{
    WaveformDefinition base = ResetBase();
    base.m_fNormalLevel = 50.0;
    const PlayedSeries result = FitPlayedSeries(base, {{chV1, Sine(40, 1, 0)}});
    EXPECT_DOUBLE_EQ(result.m_arChannels[0].m_fScale[0], 80.0);
    EXPECT_NEAR(result.m_arChannels[0].m_figures.m_fPeakPercent, 40.0, 0.01);
}

// V2 stands 120 degrees after V1 (42.67 steps): a wish at -120 degrees is nearest to 43 steps,
// so the phase that the angle plus it truncates to 43 steps is 0.9375.
TEST(PlayedSeriesTest, ThePhaseCountsTheChannelsAngle)
{
    const PlayedSeries result = FitPlayedSeries(ResetBase(), {{chV2, Sine(100, 1, -120)}});
    const ChannelSeries& s = result.m_arChannels[0];
    EXPECT_EQ(s.m_nStep[0], 43);
    EXPECT_DOUBLE_EQ(s.m_fPhase[0], 0.9375);
    EXPECT_EQ(SampleShift(result.m_definition, chV2, false, s.m_fPhase[0]), 43);
    // 0.9375 degrees off: 2 sin(0.47 degrees) of vector error.
    EXPECT_NEAR(s.m_figures.m_fRmsErrorPercent, 1.636, 0.01);
}

// With V1 moved by 10 degrees (3 whole steps) the reference moves with it: a current wished
// in phase with the reference plays exactly on V1's fundamental.
TEST(PlayedSeriesTest, TheReferenceIsVOnesFundamental)
{
    WaveformDefinition base = ResetBase();
    base.m_fV1NAngle = 10.0;
    const PlayedSeries result = FitPlayedSeries(base, {{chI1, Sine(100, 1, 0)}});
    EXPECT_EQ(Played(result.m_definition, chI1), Played(result.m_definition, chV1));
    EXPECT_LT(result.m_arChannels[0].m_figures.m_fRmsErrorPercent, 0.01);
}

TEST(PlayedSeriesTest, TheFiguresAreThoseOfTheSynthesis)
{
    const InstantValues wish = Sum(Sine(80, 1, 10), Sum(Sine(20, 5, 33), Sine(7, 13, -71)));
    const PlayedSeries result = FitPlayedSeries(ResetBase(), {{chI2, wish}, {chV3, wish}});
    ASSERT_EQ(result.m_arChannels.size(), 2u);
    for (const ChannelSeries& s : result.m_arChannels) {
        const InstantValues played = Played(result.m_definition, s.m_nChannel);
        EXPECT_EQ(s.m_arPlayed, played);
        double peak = 0;
        for (const double x : played)
            peak = std::max(peak, std::abs(x));
        EXPECT_EQ(s.m_figures.m_fPeakPercent, peak);
        // Three harmonics each within half a step of their own: a small error, not none.
        EXPECT_GT(s.m_figures.m_fRmsErrorPercent, 0.05);
        EXPECT_LT(s.m_figures.m_fRmsErrorPercent, 3.0);
        EXPECT_NEAR(s.m_figures.m_fIdealThdPercent, 100 * std::hypot(20, 7) / 80, 1e-6);
    }
}

TEST(PlayedSeriesTest, DcAndHarmonic64AreDroppedAndSaid)
{
    InstantValues wish = Sine(60, 1, 0);
    for (int i = 0; i < kSamplesPerCycle; ++i)
        wish[i] += 15 + (i % 2 == 0 ? 4 : -4); // dc 15, 4 cos(64 theta)
    const ChannelSeries s = FitPlayedSeries(ResetBase(), {{chV1, wish}}).m_arChannels[0];
    EXPECT_NEAR(s.m_figures.m_fDroppedDcPercent, 15.0, 1e-9);
    EXPECT_NEAR(s.m_figures.m_fDroppedHarmonic64Percent, 4.0, 1e-9);
    EXPECT_EQ(s.m_fScale[63], 0.0);
    // The dc is no part of the error; harmonic 64 is: 4 / sqrt(2) against 60 / sqrt(2) rms.
    EXPECT_NEAR(s.m_figures.m_fRmsErrorPercent,
                100 * std::sqrt(2.0) * 4 / std::hypot(60, 4 * std::sqrt(2.0)), 0.05);
}

TEST(PlayedSeriesTest, NeutralChannelsTakeNoPhaseAndSaySo)
{
    const ChannelSeries moved =
        FitPlayedSeries(ResetBase(), {{chIN, Sine(50, 3, 90)}}).m_arChannels[0];
    EXPECT_TRUE(moved.m_figures.m_bPhasesIgnored);
    EXPECT_EQ(moved.m_nStep[2], 0);
    EXPECT_EQ(moved.m_fPhase[2], 0.0);
    const ChannelSeries inPlace =
        FitPlayedSeries(ResetBase(), {{chVN, Sine(50, 3, 0)}}).m_arChannels[0];
    EXPECT_FALSE(inPlace.m_figures.m_bPhasesIgnored);
    EXPECT_LT(inPlace.m_figures.m_fRmsErrorPercent, 0.01);
}

TEST(PlayedSeriesTest, ClippingIsCountedAndThePeakIsTheLimit)
{
    const ChannelSeries s = FitPlayedSeries(ResetBase(), {{chV1, Sine(110, 1, 0)}}).m_arChannels[0];
    EXPECT_GT(s.m_figures.m_nClippedInstants, 0);
    EXPECT_NEAR(s.m_figures.m_fPeakPercent, 32000.0 / 300, 1e-9);
}

TEST(PlayedSeriesTest, AChannelNamedTwiceTakesTheLastWish)
{
    const PlayedSeries result =
        FitPlayedSeries(ResetBase(), {{chI3, Sine(10, 1, 0)}, {chI3, Sine(30, 1, 0)}});
    ASSERT_EQ(result.m_arChannels.size(), 1u);
    EXPECT_EQ(result.m_definition.m_fNormalScale[chI3][0], 30.0);
    EXPECT_LT(result.m_arChannels[0].m_figures.m_fRmsErrorPercent, 0.01);
}

TEST(PlayedSeriesTest, ALevelOfZeroGivesNoScaleRatherThanInfinity)
{
    WaveformDefinition base = ResetBase();
    base.m_fNormalLevel = 0.0;
    const ChannelSeries s = FitPlayedSeries(base, {{chV1, Sine(40, 1, 0)}}).m_arChannels[0];
    for (const double scale : s.m_fScale)
        EXPECT_EQ(scale, 0.0);
    EXPECT_DOUBLE_EQ(s.m_figures.m_fRmsErrorPercent, 100.0);
}

TEST(PlayedSeriesTest, SynthesisInstantsStartAtTheReference)
{
    InstantValues v{};
    v[0] = 1;
    EXPECT_EQ(ToSynthesisInstants(v, 3)[3], 1.0);
    EXPECT_EQ(ToSynthesisInstants(v, -2)[126], 1.0);
}

} // namespace
