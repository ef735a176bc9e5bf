/*
 * Checks measurement of synthesised waveforms. A lambda edits a default WaveformDefinition and
 * CalibrationTable, CWaveformMeter::Measure turns them into readings per cycle, channel, harmonic
 * and phase, and each reading is compared with a value worked out by hand. The worked cases form a
 * table of edit and check pairs, run as one parameterised suite named after each case.
 * MeasureChannel and MeasurePhase are also fed plain sample arrays directly. Finally, the report
 * formatters are checked for round-trip numbers, null for missing values, and a decimal point
 * under a decimal-comma locale.
 */
#include "measure/measurement_report.h"
#include "measure/waveform_measurement.h"
#include "support/decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace {

const double kSqrt2 = std::sqrt(2.0);
// One sample count in volts and amperes: the synthesis truncates every value to a whole count,
// so readings worked by hand hold to about this much.
const double kVoltCount = 55 * kSqrt2 / 30000;
// The volt count is about 0.00259 V and the ampere count about 0.0471 A: the full-scale peak
// divided by 30000 counts.
const double kAmpereCount = 1000 * kSqrt2 / 30000;

// With an empty edit this measures the reset definition, and every other test starts from the same
// defaults.
WaveformMeasurement Measure(const std::function<void(WaveformDefinition&, CalibrationTable&)>& edit)
{
    WaveformDefinition def;
    CalibrationTable cal;
    edit(def, cal);
    CWaveformMeter meter;
    return meter.Measure(def, cal);
}

const ChannelReading& Channel(const WaveformMeasurement& m, int cycle, int channel)
{
    // at() throws on a cycle or channel index out of range instead of reading past the readings.
    return m.m_arCycles.at(static_cast<std::size_t>(cycle)).m_arChannels.at(channel);
}

TEST(WaveformMeasurement, PhysicalValuesPutFullScaleRmsAtOneHundredPercent)
{
    EXPECT_EQ(FullScale(chV1), 55);
    EXPECT_EQ(FullScale(chVN), 55);
    EXPECT_EQ(FullScale(chI1), 1000);
    EXPECT_EQ(FullScale(chIN), 1000);
    EXPECT_STREQ(ChannelUnit(chV3), "V");
    EXPECT_STREQ(ChannelUnit(chI3), "A");
    // The zero sits at 32000 counts and full-scale peak is 30000 counts from it. So 62000 reads
    // +55 x sqrt 2 V, and 2000 reads -1000 x sqrt 2 A on a current channel.
    EXPECT_DOUBLE_EQ(PhysicalValue(62000, chV1), 55 * kSqrt2);
    EXPECT_DOUBLE_EQ(PhysicalValue(2000, chI2), -1000 * kSqrt2);
    EXPECT_EQ(PhysicalValue(32000, chIN), 0);
}

TEST(WaveformMeasurement, ResetDefinitionReadsFullScaleInPhase)
{
    const WaveformMeasurement m = Measure([](WaveformDefinition&, CalibrationTable&) {});
    EXPECT_EQ(m.m_nPreset, -1);
    // The reset definition has no preset and measures only the normal and transient cycles.
    ASSERT_EQ(m.m_arCycles.size(), 2u);
    EXPECT_STREQ(m.m_arCycles[0].m_strName, "normal");
    EXPECT_STREQ(m.m_arCycles[1].m_strName, "transient");
    for (int cycle = 0; cycle < 2; ++cycle) {
        const ChannelReading& v1 = Channel(m, cycle, chV1);
        EXPECT_NEAR(v1.m_fRms, 55, kVoltCount);
        EXPECT_DOUBLE_EQ(v1.m_fPeak, 55 * kSqrt2); // 62000 at instant 32
        ASSERT_TRUE(v1.m_fCrest);
        EXPECT_NEAR(*v1.m_fCrest, kSqrt2, 1e-4);
        EXPECT_NEAR(v1.m_fDc, 0, kVoltCount);
        EXPECT_NEAR(v1.m_arHarmonics[0].m_fRms, 55, kVoltCount);
        ASSERT_TRUE(v1.m_arHarmonics[0].m_fPhase);
        EXPECT_NEAR(*v1.m_arHarmonics[0].m_fPhase, 0, 0.01);
        ASSERT_TRUE(v1.m_fThd);
        EXPECT_LT(*v1.m_fThd, 0.01); // only the truncation to whole counts
        EXPECT_EQ(v1.m_nClipped, 0);
        EXPECT_NEAR(Channel(m, cycle, chI1).m_fRms, 1000, kAmpereCount);

        const PhaseReading& p1 = m.m_arCycles[cycle].m_arPhases[0];
        EXPECT_EQ(p1.m_nPhase, 1);
        // 55000 W is 55 V times 1000 A. The tolerance of two volt counts relative comes to about
        // 5.2 W.
        EXPECT_NEAR(p1.m_fPower, 55000, 55000 * 2 * kVoltCount / 55);
        EXPECT_NEAR(p1.m_fApparentPower, p1.m_fPower, 1e-6);
        ASSERT_TRUE(p1.m_fPowerFactor);
        EXPECT_NEAR(*p1.m_fPowerFactor, 1, 1e-12); // I1 is V1's samples scaled
        EXPECT_NEAR(m.m_arCycles[cycle].m_fTotalPower, 3 * 55000, 3 * 55000 * 2 * kVoltCount / 55);
    }
    // V2 lags V1 by 120 degrees, realised as 42 steps: 118.125 degrees.
    EXPECT_NEAR(*Channel(m, 0, chV2).m_arHarmonics[0].m_fPhase, 118.125, 0.01);
    // V3 by 240 degrees, 85 steps: 239.0625, read as -120.9375.
    EXPECT_NEAR(*Channel(m, 0, chV3).m_arHarmonics[0].m_fPhase, -120.9375, 0.01);
    // VN is silent: nothing to divide by, no phase to give.
    const ChannelReading& vn = Channel(m, 0, chVN);
    // A silent channel reads exactly zero. Crest, THD and every harmonic phase are absent rather
    // than a division by zero.
    EXPECT_EQ(vn.m_fRms, 0);
    EXPECT_EQ(vn.m_fPeak, 0);
    EXPECT_FALSE(vn.m_fCrest);
    EXPECT_FALSE(vn.m_fThd);
    for (const HarmonicReading& h : vn.m_arHarmonics)
        EXPECT_FALSE(h.m_fPhase) << h.m_nNumber;
    EXPECT_TRUE(m.ClippedChannels().empty());
    // Whole counts leave noise in every harmonic of V1; only the fundamental stands above it.
    std::vector<int> standing;
    // StandsAboveSampleNoise compares a harmonic's rms with a threshold that scales with the
    // channel's full scale. The two literal cases below bracket it, at about 0.01 %.
    for (const HarmonicReading& h : Channel(m, 0, chV1).m_arHarmonics)
        if (StandsAboveSampleNoise(h, chV1))
            standing.push_back(h.m_nNumber);
    EXPECT_EQ(standing, std::vector<int>{1});
    EXPECT_TRUE(StandsAboveSampleNoise({2, 0.1, std::nullopt}, chI1));     // 0.01 % of 1000 A
    EXPECT_FALSE(StandsAboveSampleNoise({2, 0.0054, std::nullopt}, chV1)); // under 5.5 mV
}

struct HandWorkedCase
{
    // m_strName becomes the test's parameter name. It must be unique and must suit gtest's naming
    // rules.
    const char* m_strName;
    std::function<void(WaveformDefinition&, CalibrationTable&)> m_edit;
    std::function<void(const WaveformMeasurement&)> m_check;
};

class WorkedByHand : public testing::TestWithParam<HandWorkedCase>
{
};

TEST_P(WorkedByHand, ReadsAsWorkedOut)
{
    // Each case measures its edited definition and hands the whole measurement to its own check.
    GetParam().m_check(Measure(GetParam().m_edit));
}

const HandWorkedCase kHandWorkedCases[] = {
    {"Thd10",
     [](WaveformDefinition& def, CalibrationTable&) {
         // Fundamental at 50 % and fifth at 5 % of 55 V give 27.5 V and 2.75 V rms, so THD = 2.75
         // / 27.5 = 10 %.
         def.m_fNormalScale[chV1][0] = 50;
         def.m_fNormalScale[chV1][4] = 5;
     },
     [](const WaveformMeasurement& m) {
         const ChannelReading& v1 = Channel(m, 0, chV1);
         EXPECT_NEAR(v1.m_arHarmonics[0].m_fRms, 27.5, kVoltCount);
         EXPECT_NEAR(v1.m_arHarmonics[4].m_fRms, 2.75, kVoltCount);
         ASSERT_TRUE(v1.m_fThd);
         EXPECT_NEAR(*v1.m_fThd, 10, 0.02);
         // rms of the two: sqrt(27.5^2 + 2.75^2)
         EXPECT_NEAR(v1.m_fRms, std::hypot(27.5, 2.75), kVoltCount);
     }},
    {"FundamentalPhase30PlaysAs28p125",
     [](WaveformDefinition& def, CalibrationTable&) { def.m_fNormalPhase[chV1][0] = 30; },
     [](const WaveformMeasurement& m) {
         // 30 x 128 / 360 = 10.67 steps, rounded down to 10: 28.125 degrees.
         EXPECT_NEAR(*Channel(m, 0, chV1).m_arHarmonics[0].m_fPhase, 28.125, 0.01);
         // Only the normal cycle's phase was edited, so the transient cycle keeps its fundamental
         // at 0 degrees.
         EXPECT_NEAR(*Channel(m, 1, chV1).m_arHarmonics[0].m_fPhase, 0, 0.01);
     }},
    {"Harmonic5Phase30PlaysAs140p625",
     [](WaveformDefinition& def, CalibrationTable&) {
         def.m_fNormalScale[chV1][0] = 50; // leaves room: nothing clips
         def.m_fNormalScale[chV1][4] = 20;
         def.m_fNormalPhase[chV1][4] = 30;
     },
     [](const WaveformMeasurement& m) {
         // A delay of 10 fundamental steps is 5 x 10 x 2.8125 degrees of harmonic 5.
         const HarmonicReading& h5 = Channel(m, 0, chV1).m_arHarmonics[4];
         EXPECT_EQ(h5.m_nNumber, 5);
         // 20 % of 55 V is 11 V rms.
         EXPECT_NEAR(h5.m_fRms, 11, kVoltCount);
         EXPECT_NEAR(*h5.m_fPhase, 140.625, 0.01);
     }},
    {"Harmonic64PlaysNothing",
     [](WaveformDefinition& def, CalibrationTable&) {
         def.m_fNormalScale[chV1][0] = 0;
         // At 128 samples a cycle, harmonic 64 in sine phase is sin(pi x i), which is zero at
         // every sample. The channel therefore reads below one count and has no THD.
         def.m_fNormalScale[chV1][63] = 100;
     },
     [](const WaveformMeasurement& m) {
         EXPECT_LT(Channel(m, 0, chV1).m_fRms, kVoltCount);
         EXPECT_FALSE(Channel(m, 0, chV1).m_fThd);
     }},
    {"HundredPercentPlusTenPercentOfHarmonic5Clips",
     [](WaveformDefinition& def, CalibrationTable&) { def.m_fNormalScale[chV1][4] = 10; },
     [](const WaveformMeasurement& m) {
         // sin a + 0.1 sin 5a passes 32/30 at the crest instant and 2 either side
         // (1.1, 1.0958, 1.0834; 3 steps away 1.0633): 5 at the top, 5 at the bottom.
         EXPECT_EQ(Channel(m, 0, chV1).m_nClipped, 10);
         // The transient cycle is not changed by the normal-cycle scale, so it stays within range.
         EXPECT_EQ(Channel(m, 1, chV1).m_nClipped, 0);
         // Clipped samples sit 32000 counts from zero, so the peak is 32/30 of the full-scale
         // peak: about 82.97 V.
         EXPECT_DOUBLE_EQ(Channel(m, 0, chV1).m_fPeak, 32000.0 / 30000 * 55 * kSqrt2);
         EXPECT_EQ(m.ClippedChannels(), std::vector<int>{chV1});
     }},
    {"CalibrationOffsetClipsButLeavesTheReadings",
     [](WaveformDefinition&, CalibrationTable& cal) { cal.m_nOffset[chI3] = 3000; },
     [](const WaveformMeasurement& m) {
         // 30000 sin a + 3000 passes 32000 where sin a > 29/30: 11 instants about the crest.
         EXPECT_EQ(Channel(m, 0, chI3).m_nClipped, 11);
         EXPECT_EQ(Channel(m, 1, chI3).m_nClipped, 11);
         // The counts carry the 3000-count offset, yet DC reads near zero, so the offset only
         // shows in the clip count.
         EXPECT_NEAR(Channel(m, 0, chI3).m_fDc, 0, kAmpereCount);
         EXPECT_EQ(m.ClippedChannels(), std::vector<int>{chI3});
     }},
    {"CurrentLagging60DegreesGivesPowerFactorOfItsSteps",
     [](WaveformDefinition& def, CalibrationTable&) { def.m_fVI1Angle = 60; },
     [](const WaveformMeasurement& m) {
         // 60 degrees is 21 steps, 59.0625 degrees: pf = cos 59.0625 = 0.51410.
         const PhaseReading& p1 = m.m_arCycles[0].m_arPhases[0];
         const double pf = std::cos(59.0625 * std::numbers::pi / 180);
         EXPECT_NEAR(*p1.m_fPowerFactor, pf, 1e-4);
         EXPECT_NEAR(p1.m_fPower, 55000 * pf, 10);
         EXPECT_NEAR(p1.m_fApparentPower, 55000, 10);
         // The lag is set for the normal cycle only, so the transient cycle's current stays in
         // phase.
         EXPECT_NEAR(*m.m_arCycles[1].m_arPhases[0].m_fPowerFactor, 1, 1e-9);
     }},
    {"InrushMeasuresNormalFirstDecayingAndSteady",
     [](WaveformDefinition& def, CalibrationTable&) { def.m_nPreset = 7; },
     [](const WaveformMeasurement& m) {
         EXPECT_EQ(m.m_nPreset, 7);
         ASSERT_EQ(m.m_arCycles.size(), 3u);
         EXPECT_STREQ(m.m_arCycles[0].m_strName, "normal");
         EXPECT_STREQ(m.m_arCycles[1].m_strName, "first-decaying");
         EXPECT_STREQ(m.m_arCycles[2].m_strName, "steady");
         EXPECT_NEAR(Channel(m, 0, chI1).m_fRms, 1000, kAmpereCount);
         // Crest at instant 32 of the first decaying cycle, where t = 0.32: exp(-0.032).
         EXPECT_NEAR(Channel(m, 1, chI1).m_fPeak, 1000 * kSqrt2 * std::exp(-0.032), kAmpereCount);
         // Steady: t = 15.36, exp(-1.536) = 0.21524 of full scale.
         EXPECT_NEAR(Channel(m, 2, chI1).m_fRms, 1000 * std::exp(-1.536), kAmpereCount);
         // Only the current decays during inrush, and V1 holds 55 V in the steady cycle.
         EXPECT_NEAR(Channel(m, 2, chV1).m_fRms, 55, kVoltCount);
         // Worked: 55 V x 1000 A x 0.21524 is about 11838 W.
         EXPECT_NEAR(m.m_arCycles[2].m_arPhases[0].m_fPower, 55000 * std::exp(-1.536), 10);
     }},
};

// Names each instance after its case, so failures show as WorkedByHand.ReadsAsWorkedOut/<name>.
INSTANTIATE_TEST_SUITE_P(WaveformMeasurement, WorkedByHand, testing::ValuesIn(kHandWorkedCases),
                         [](const testing::TestParamInfo<HandWorkedCase>& info) {
                             return std::string(info.param.m_strName);
                         });

TEST(WaveformMeasurement, ChannelReadingsOfPlainValues)
{
    CycleValues constant{};
    constant.fill(-2.0);
    // The last argument is the clipped count, which is passed through. A constant -2 gives DC -2,
    // while rms and peak are magnitudes of 2, so crest is 1.
    const ChannelReading dc = MeasureChannel(chV1, constant, 0);
    EXPECT_DOUBLE_EQ(dc.m_fDc, -2);
    EXPECT_DOUBLE_EQ(dc.m_fRms, 2);
    EXPECT_DOUBLE_EQ(dc.m_fPeak, 2);
    EXPECT_DOUBLE_EQ(*dc.m_fCrest, 1);
    EXPECT_FALSE(dc.m_fThd); // no fundamental
    EXPECT_LT(dc.m_arHarmonics[0].m_fRms, 1e-12);

    // A cosine leads a sine by a quarter period: phase -90. A negative sine: 180.
    CycleValues cosine{};
    CycleValues negative{};
    for (int i = 0; i < kSamplesPerCycle; ++i) {
        // The cosine is at harmonic 3. Phases are measured against a sine, so a cosine reads -90
        // and a negated sine reads 180.
        cosine[i] = 10 * std::cos(2 * std::numbers::pi * 3 * i / 128);
        negative[i] = -10 * std::sin(2 * std::numbers::pi * i / 128);
    }
    const ChannelReading third = MeasureChannel(chI1, cosine, 0);
    const HarmonicReading& h3 = third.m_arHarmonics[2];
    EXPECT_NEAR(h3.m_fRms, 10 / kSqrt2, 1e-9);
    EXPECT_NEAR(*h3.m_fPhase, -90, 1e-9);
    EXPECT_NEAR(*MeasureChannel(chV1, negative, 0).m_arHarmonics[0].m_fPhase, 180, 1e-9);

    const ChannelReading silent = MeasureChannel(chIN, CycleValues{}, 4);
    EXPECT_FALSE(silent.m_fCrest);
    EXPECT_EQ(silent.m_nClipped, 4);
    // Zero voltage makes apparent power zero, so no power factor is given rather than dividing by
    // zero.
    const PhaseReading none = MeasurePhase(2, CycleValues{}, cosine);
    EXPECT_EQ(none.m_fApparentPower, 0);
    EXPECT_FALSE(none.m_fPowerFactor);
}

TEST(MeasurementReport, NumbersAreShortestRoundTripAndNoneIsNull)
{
    // JsonNumber writes the shortest text that parses back to the same double, with no trailing
    // zeros.
    EXPECT_EQ(JsonNumber(55.0), "55");
    EXPECT_EQ(JsonNumber(0.1), "0.1");
    EXPECT_EQ(JsonNumber(-1e-7), "-1e-07");
    EXPECT_EQ(JsonNumber(std::optional<double>{}), "null");
    // NaN and infinity have no JSON form and, like an empty optional, are written as null.
    EXPECT_EQ(JsonNumber(std::nan("")), "null");
    EXPECT_EQ(JsonNumber(INFINITY), "null");
    // Covers values with long expansions and the smallest subnormal double. Each must parse back
    // bit for bit.
    for (const double value : {1.0 / 3, 55 * kSqrt2, 118.12500000000003, -4.9e-324}) {
        const std::string text = JsonNumber(value);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value) << text;
    }
    // FormatReading writes fixed decimals with rounding. A value that rounds to zero drops its
    // minus sign, while -0.0004 at four decimals keeps it.
    EXPECT_EQ(FormatReading(std::nullopt, 3), "none");
    EXPECT_EQ(FormatReading(1.23456, 3), "1.235");
    EXPECT_EQ(FormatReading(-1e-9, 3), "0.000");
    EXPECT_EQ(FormatReading(-0.0004, 4), "-0.0004");
}

TEST(MeasurementReport, ReadingsKeepThePointUnderADecimalCommaLocale)
{
    CDecimalCommaLocale comma;
    // The test can only run on a system with some decimal-comma locale installed.
    if (!comma.Name())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{54.99994, 4, "54.9999"},
                 {-0.5, 3, "-0.500"},
                 {1234.5625, 2, "1234.56"},
                 {-1e-9, 3, "0.000"}};
    // Even under the comma locale the readings use a point, and thousands are written without
    // grouping, as 1234.56 shows.
    for (const auto& c : cases)
        EXPECT_EQ(FormatReading(c.value, c.decimals), c.text) << comma.Name();
    EXPECT_EQ(JsonNumber(0.1), "0.1");
    const std::string text =
        MeasurementText(Measure([](WaveformDefinition&, CalibrationTable&) {}));
    comma.Restore();
    // No comma anywhere in the report text means no number used the locale's separator.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_NE(text.find('.'), std::string::npos) << text;
}

TEST(MeasurementReport, JsonHoldsEveryCycleChannelHarmonicAndPhase)
{
    const WaveformMeasurement m = Measure([](WaveformDefinition&, CalibrationTable&) {});
    const std::string json = MeasurementJson(m);
    // rfind at position 0 checks that the JSON starts with the preset key.
    EXPECT_EQ(json.rfind("{\"preset\": -1,", 0), 0u);
    EXPECT_NE(json.find("{\"cycle\": \"normal\""), std::string::npos);
    EXPECT_NE(json.find("{\"cycle\": \"transient\""), std::string::npos);
    EXPECT_NE(json.find("{\"name\": \"IN\", \"unit\": \"A\", \"full_scale\": 1000"),
              std::string::npos);
    // Harmonics are listed up to n = 63, and harmonic 64 never appears.
    EXPECT_NE(json.find("{\"n\": 63, \"rms\": "), std::string::npos);
    EXPECT_EQ(json.find("{\"n\": 64"), std::string::npos);
    EXPECT_NE(json.find("\"crest\": null"), std::string::npos); // VN
    EXPECT_NE(json.find("{\"phase\": 3, \"p_w\": "), std::string::npos);
    EXPECT_NE(json.find("\"total_p_w\": "), std::string::npos);

    const std::string text = MeasurementText(m);
    EXPECT_NE(text.find("cycle normal (preset -1)"), std::string::npos);
    EXPECT_NE(text.find("cycle transient (preset -1)"), std::string::npos);
    EXPECT_NE(text.find("VN (V)"), std::string::npos);
    EXPECT_NE(text.find("none"), std::string::npos);
    EXPECT_NE(text.find("total P: "), std::string::npos);
    EXPECT_EQ(text.find("harmonic "), std::string::npos); // only fundamentals here

    // Harmonics above the noise of whole counts are listed one a line, with rms and phase.
    const std::string withH5 =
        MeasurementText(Measure([](WaveformDefinition& def, CalibrationTable&) {
            def.m_fNormalScale[chV1][0] = 50;
            def.m_fNormalScale[chV1][4] = 5;
        }));
    // The 5 % fifth, 2.75 V, is above the noise and gets its own line. The third carries only
    // truncation noise and gets none.
    EXPECT_NE(withH5.find("harmonic "), std::string::npos);
    EXPECT_NE(withH5.find("V1 h5 "), std::string::npos);
    EXPECT_EQ(withH5.find("V1 h3 "), std::string::npos);
}

} // namespace
