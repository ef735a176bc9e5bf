// Definitions and a scratch folder shared by the tests of the waveform files.
#pragma once

#include "waveform/waveform_definition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Every field that the file carries holds a different value with at most six decimals, so a
// field written to or read from the wrong key shows.
inline WaveformDefinition DistinctDefinition(double fFirst = -1000.0)
{
    // Only fields named below are filled; any other member of the definition keeps the value its
    // constructor gives it.
    WaveformDefinition def;
    double fNext = fFirst;
    // The step 0.015625 is 1/64, so every value is exact in binary and has at most six decimals,
    // and the exact EXPECT_EQ checks can hold after a round trip through text. The pre-increment
    // means the first value is fFirst + 0.015625, never fFirst itself: with the default,
    // -999.984375.
    auto next = [&fNext] { return fNext += 0.015625; };
    // The four tables take the counter first, channel by channel and value by value, so no two
    // elements share a value.
    for (HarmonicArray* pTable :
         {&def.m_fNormalScale, &def.m_fNormalPhase, &def.m_fTransientScale, &def.m_fTransientPhase})
        for (auto& channel : *pTable)
            for (double& fValue : channel)
                fValue = next();
    // The scalar fields continue the same counter, so each also differs from every table element.
    for (double* pField :
         {&def.m_fV12Angle, &def.m_fV23Angle, &def.m_fVI1Angle, &def.m_fVI2Angle, &def.m_fVI3Angle,
          &def.m_fV1NAngle, &def.m_fTransientV12Angle, &def.m_fTransientV23Angle,
          &def.m_fTransientVI1Angle, &def.m_fTransientVI2Angle, &def.m_fTransientVI3Angle,
          &def.m_fFrequency, &def.m_fSubcycleFrequency, &def.m_fSubcycleAmplitude,
          &def.m_fSubcycleDuration, &def.m_fSubcycleDelay, &def.m_fSubcycleDecay})
        *pField = next();
    // Integer division truncates toward zero. With fFirst = -1000 the result is -10 - 7 = -17;
    // with fFirst = -750 it is -7 - 7 = -14.
    def.m_nTransientCycles = static_cast<std::int32_t>(fFirst) / 100 - 7;
    // The mask moves with fFirst, so definitions built from different starts get different masks.
    // The cast to uint16 wraps any sum outside 0 ... 65535.
    def.m_wSubcycleChannelMask = static_cast<std::uint16_t>(0xA5C3 + static_cast<int>(fFirst));
    return def;
}

// m_nPreset is not compared: an export writes the section number in its place, as the export
// test's m_nPreset check shows.
inline void ExpectFileFieldsEqual(const WaveformDefinition& actual,
                                  const WaveformDefinition& expected)
{
    // Each table is compared whole and exactly, not within a tolerance. This relies on the exact
    // values that DistinctDefinition produces.
    EXPECT_EQ(actual.m_fNormalScale, expected.m_fNormalScale);
    EXPECT_EQ(actual.m_fNormalPhase, expected.m_fNormalPhase);
    EXPECT_EQ(actual.m_fTransientScale, expected.m_fTransientScale);
    EXPECT_EQ(actual.m_fTransientPhase, expected.m_fTransientPhase);
    EXPECT_EQ(actual.m_fV12Angle, expected.m_fV12Angle);
    EXPECT_EQ(actual.m_fV23Angle, expected.m_fV23Angle);
    EXPECT_EQ(actual.m_fVI1Angle, expected.m_fVI1Angle);
    EXPECT_EQ(actual.m_fVI2Angle, expected.m_fVI2Angle);
    EXPECT_EQ(actual.m_fVI3Angle, expected.m_fVI3Angle);
    EXPECT_EQ(actual.m_fV1NAngle, expected.m_fV1NAngle);
    EXPECT_EQ(actual.m_fTransientV12Angle, expected.m_fTransientV12Angle);
    EXPECT_EQ(actual.m_fTransientV23Angle, expected.m_fTransientV23Angle);
    EXPECT_EQ(actual.m_fTransientVI1Angle, expected.m_fTransientVI1Angle);
    EXPECT_EQ(actual.m_fTransientVI2Angle, expected.m_fTransientVI2Angle);
    EXPECT_EQ(actual.m_fTransientVI3Angle, expected.m_fTransientVI3Angle);
    EXPECT_EQ(actual.m_fFrequency, expected.m_fFrequency);
    EXPECT_EQ(actual.m_nTransientCycles, expected.m_nTransientCycles);
    EXPECT_EQ(actual.m_fSubcycleFrequency, expected.m_fSubcycleFrequency);
    EXPECT_EQ(actual.m_fSubcycleAmplitude, expected.m_fSubcycleAmplitude);
    EXPECT_EQ(actual.m_fSubcycleDuration, expected.m_fSubcycleDuration);
    EXPECT_EQ(actual.m_fSubcycleDelay, expected.m_fSubcycleDelay);
    EXPECT_EQ(actual.m_fSubcycleDecay, expected.m_fSubcycleDecay);
    EXPECT_EQ(actual.m_wSubcycleChannelMask, expected.m_wSubcycleChannelMask);
}

// Each test gets an empty folder of its own under the system temporary directory, and the folder
// is deleted with everything in it when the test ends.
class TempFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        // The suite name, the test name and a random number make the name, so two tests, or two
        // runs of one test, do not share a folder.
        m_strFolder = std::filesystem::temp_directory_path() /
                      (std::string("quarvex-") + pInfo->test_suite_name() + "-" + pInfo->name() +
                       "-" + std::to_string(std::random_device()()));
        // The throwing overload is used, so a folder that cannot be made fails the test in SetUp.
        std::filesystem::create_directories(m_strFolder);
    }
    // This also removes any files a test left behind, whether its checks passed or not.
    void TearDown() override { std::filesystem::remove_all(m_strFolder); }

    std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) const
    {
        // Binary mode returns CR LF pairs and the zero bytes of UTF-16LE text unchanged.
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
    {
        // The default open mode truncates, so an existing file is replaced, not appended to.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // This is set in SetUp; derived fixtures build their paths inside it.
    std::filesystem::path m_strFolder;
};
