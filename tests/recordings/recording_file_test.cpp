#include "recordings/recording_file.h"

#include "recordings/recording_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
const std::string kData = RECORDINGS_TEST_DATA;

struct DataFile
{
    const char* m_name;
    const char* m_file;
    const char* m_channel;
    double m_fRms; // of the fundamental, as tests/recordings/data/make_recordings.py writes it
    double m_fPhase;
    std::size_t m_nSamples;
    double m_fTolerance; // of the rms (relative) and the phase (degrees)
};

class RecordingFiles : public testing::TestWithParam<DataFile>
{
};

TEST_P(RecordingFiles, ReadAndFitTheTestRecordings)
{
    const DataFile& file = GetParam();
    const RecordingRead read = ReadRecordingFile(kData + "/" + file.m_file);
    ASSERT_TRUE(read.Ok()) << read.m_problem.Describe();
    EXPECT_EQ(read.m_recording->SampleCount(), file.m_nSamples);
    RecordingFitParameters params;
    params.m_mappings = {{file.m_channel, chI1}};
    const RecordingFitResult result = FitRecording(*read.m_recording, params);
    ASSERT_TRUE(result.Ok()) << result.m_strProblem;
    const FittedChannel& channel = result.m_fit->m_channels.front();
    EXPECT_NEAR(result.m_fit->m_fFrequency, 50.0, 0.01);
    EXPECT_NEAR(channel.m_fFundamentalRms, file.m_fRms, file.m_fRms * file.m_fTolerance);
    EXPECT_NEAR(channel.m_fFundamentalPhase, file.m_fPhase, 500 * file.m_fTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordingFiles,
    testing::Values(DataFile{"Ascii1999", "three_phase_1999.cfg", "IA", 5.0, -20.0, 320, 1e-3},
                    DataFile{"Binary2013", "three_phase_binary.cfg", "VB", 230.0, -110.0, 320,
                             1e-3},
                    // Fired at 90 degrees: A1 = 0.5927 of the peak at -32.48 degrees. The jumps,
                    // sampled 256 times a cycle and interpolated, cost some accuracy.
                    DataFile{"PhaseFiredCff", "phase_fired_2013.cff", "IL",
                             0.5927 * 10.0 / std::sqrt(2.0), -32.48, 1280, 2e-3},
                    DataFile{"ScopeCsv", "scope.csv", "U1", 230.0, 10.0, 320, 1e-3}),
    [](const auto& info) { return std::string(info.param.m_name); });

TEST(RecordingFile, NamesTheMissingDataFile)
{
    const RecordingRead read = ReadRecordingFile(kData + "/make_recordings.cfg");
    ASSERT_FALSE(read.Ok());
    EXPECT_NE(read.m_problem.m_strReason.find("no such file"), std::string::npos)
        << read.m_problem.Describe();
}

TEST(RecordingFile, RefusesANameOfNoRecording)
{
    const RecordingRead read = ReadRecordingFile(kData + "/make_recordings.py");
    ASSERT_FALSE(read.Ok());
    EXPECT_NE(read.m_problem.m_strReason.find("not a recording"), std::string::npos);
}
} // namespace
