#include "recordings/recording_fit.h"

#include "recordings/comtrade_reader.h"
#include "recordings/comtrade_writer.h"
#include "recordings/csv_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
using test_comtrade::Record;

Record ThreePhaseRecord(const std::string& strFormat)
{
    Record rec;
    rec.m_strFormat = strFormat;
    rec.m_fLineFrequency = 50.2; // off nominal: the fit must measure it
    rec.m_fSampleRate = 4000.0;
    rec.m_nSamples = 600;
    rec.m_sines = {
        {"VA", "V", 230.0, 17.0, 0.0}, {"IA", "A", 5.0, -41.3, 20.0}, {"IB", "A", 2.5, 77.7, 0.0}};
    return rec;
}

RecordingFitParameters ThreeChannelMap()
{
    RecordingFitParameters params;
    params.m_mappings = {{"VA", chV1}, {"IA", chI1}, {"3", chI2}};
    params.m_nFirstCycle = 1;
    params.m_nCycleCount = 2;
    return params;
}

double PhaseDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

class FitRoundTrip : public testing::TestWithParam<std::string>
{
};

// Each format as an independent writer writes it: the fundamental's rms within 0.1 percent and
// its phase within 0.5 degree, measured against the fitted cycle's start.
TEST_P(FitRoundTrip, KeepsTheFundamentalsRmsAndPhase)
{
    std::string format = GetParam();
    const bool singleFile = format.ends_with("_cff");
    if (singleFile)
        format.resize(format.size() - 4);
    const Record rec = ThreePhaseRecord(format);
    const RecordingRead read = singleFile ? ParseCff(test_comtrade::Cff(rec), "r.cff")
                                          : ParseComtrade(test_comtrade::Cfg(rec), "r.cfg",
                                                          test_comtrade::Dat(rec), "r.dat");
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    const RecordingFitParameters params = ThreeChannelMap();
    const RecordingFitResult result = FitRecording(*read.m_recording, params);
    ASSERT_TRUE(result.Ok()) << result.m_strProblem;
    const RecordingFit& fit = *result.m_fit;
    EXPECT_TRUE(fit.m_bFrequencyMeasured);
    EXPECT_NEAR(fit.m_fFrequency, 50.2, 50.2e-5);
    ASSERT_EQ(fit.m_channels.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        const test_comtrade::Sine& sine = rec.m_sines[n];
        const FittedChannel& channel = fit.m_channels[n];
        // The writer's phase at its first sample, carried to the chosen cycle's start.
        const double expectedPhase = sine.m_fPhaseDegrees + 360.0 * params.m_nFirstCycle;
        EXPECT_NEAR(channel.m_fFundamentalRms, sine.m_fRms, sine.m_fRms * 1e-3) << sine.m_strName;
        EXPECT_LT(PhaseDistance(channel.m_fFundamentalPhase, expectedPhase), 0.5) << sine.m_strName;
        EXPECT_LT(channel.m_fResidualPercent, 3.0) << sine.m_strName;
        EXPECT_LT(channel.m_fAboveHarmonic64Percent, 0.1) << sine.m_strName;
    }
    // The reference channel plays its fundamental at phase 0, the others keep their places.
    const WaveformDefinition& def = fit.m_definition;
    EXPECT_EQ(def.m_fNormalPhase[chV1][0], 0.0);
    EXPECT_NEAR(def.m_fNormalScale[chI1][4] / def.m_fNormalScale[chI1][0], 0.20, 0.002);
    EXPECT_NEAR(fit.m_channels[1].m_series.m_figures.m_fThdPercent, 20.0, 0.3);
    EXPECT_EQ(def.m_fFrequency, fit.m_fFrequency);
    EXPECT_EQ(def.m_fNormalScale[chV2][0], 0.0); // not mapped: nothing played
}

INSTANTIATE_TEST_SUITE_P(Formats, FitRoundTrip,
                         testing::Values("ASCII", "BINARY", "BINARY32", "FLOAT32", "ASCII_cff",
                                         "BINARY_cff", "BINARY32_cff", "FLOAT32_cff"));

TEST(RecordingFit, AutomaticScalesKeepTheProportionsOfAKind)
{
    const Record rec = ThreePhaseRecord("FLOAT32");
    const auto read =
        ParseComtrade(test_comtrade::Cfg(rec), "r.cfg", test_comtrade::Dat(rec), "r.dat");
    ASSERT_TRUE(read.Ok());
    const auto result = FitRecording(*read.m_recording, ThreeChannelMap());
    ASSERT_TRUE(result.Ok()) << result.m_strProblem;
    const auto& channels = result.m_fit->m_channels;
    EXPECT_EQ(channels[1].m_fScale, channels[2].m_fScale);
    EXPECT_NEAR(channels[2].m_series.m_fScale[0] / channels[1].m_series.m_fScale[0], 0.5, 1e-4);
    EXPECT_NEAR(channels[0].m_series.m_figures.m_fPeakPercent, kAutomaticPeakPercent, 0.5);
}

TEST(RecordingFit, PrimaryValuesThroughTheRatiosAndAGivenScale)
{
    const Record rec = ThreePhaseRecord("ASCII");
    const auto read =
        ParseComtrade(test_comtrade::Cfg(rec), "r.cfg", test_comtrade::Dat(rec), "r.dat");
    ASSERT_TRUE(read.Ok());
    RecordingFitParameters params = ThreeChannelMap();
    params.m_valueKind =
        RecordedValueKind::Primary; // the writer stores secondary values, ratio 100
    params.m_fScale[chV1] = 0.001;
    const auto result = FitRecording(*read.m_recording, params);
    ASSERT_TRUE(result.Ok()) << result.m_strProblem;
    EXPECT_NEAR(result.m_fit->m_channels[0].m_fFundamentalRms, 23000.0, 23.0);
    EXPECT_NEAR(result.m_fit->m_channels[0].m_series.m_fScale[0], 23000.0 * std::sqrt(2.0) * 0.001,
                0.03);
}

struct Refused
{
    const char* m_name;
    RecordingFitParameters m_params;
    const char* m_reasonPart;
};

RecordingFitParameters With(std::vector<ChannelMapping> mappings, int nCycle = 0,
                            double fFrequency = 0.0)
{
    RecordingFitParameters params;
    params.m_mappings = std::move(mappings);
    params.m_nFirstCycle = nCycle;
    params.m_fFrequency = fFrequency;
    return params;
}

class FitRefusal : public testing::TestWithParam<Refused>
{
};

TEST_P(FitRefusal, SaysWhy)
{
    // 45 ms of a 50 Hz sine with one missing value in its first cycle.
    const auto read =
        ParseCsv("t [ms],U,I\n"
                 "0,0,1\n5,1,1\n10,0,1\n15,,1\n20,0,1\n25,1,1\n30,0,1\n35,-1,1\n40,0,1\n45,1,1\n",
                 "s.csv");
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    const auto result = FitRecording(*read.m_recording, GetParam().m_params);
    ASSERT_FALSE(result.Ok());
    EXPECT_NE(result.m_strProblem.find(GetParam().m_reasonPart), std::string::npos)
        << result.m_strProblem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitRefusal,
    testing::Values(Refused{"NoMapping", With({}), "no channel is mapped"},
                    Refused{"UnknownChannel", With({{"W", chV1}}), "no channel \"W\""},
                    Refused{"ChannelNumberTooHigh", With({{"3", chV1}}), "no channel \"3\""},
                    Refused{"MappedTwice", With({{"U", chV1}, {"I", chV1}}), "mapped twice"},
                    Refused{"CycleBeyondTheRecord", With({{"U", chV1}}, 5, 50.0), "whole cycles"},
                    Refused{"MissingValue", With({{"U", chV1}}, 0, 50.0), "missing value"},
                    Refused{"NoFrequencyToMeasure", With({{"I", chV1}}), "cannot be measured"},
                    Refused{"NoRatioInACsv",
                            [] {
                                auto params = With({{"U", chV1}}, 0, 50.0);
                                params.m_valueKind = RecordedValueKind::Primary;
                                return params;
                            }(),
                            "no usable transformer ratio"}),
    [](const auto& info) { return std::string(info.param.m_name); });
} // namespace
