// The main program's edits as the command-line tool and an import see them: the texts the edits
// show, how they are read back, and a definition after it has been through them.
#include "files/control_values.h"
#include "waveform/angle_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

std::u16string U16(const char* text)
{
    const std::string narrow(text);
    return {narrow.begin(), narrow.end()};
}

TEST(ControlValues, TheEditsShowAnglesWholeTheFrequencyInFifteenDigitsAndTheDurationAsAnInteger)
{
    const struct
    {
        double angle;
        const char* text;
    } angles[] = {{120.4, "120"}, {120.6, "121"}, {2.5, "2"}, {3.5, "4"}, {-0.4, "-0"}};
    for (const auto& row : angles)
        EXPECT_EQ(AngleText(row.angle), row.text) << row.angle;
    EXPECT_EQ(FrequencyText(59.94), "59.94");
    EXPECT_EQ(FrequencyText(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(CyclesText(-12), "-12");
}

TEST(ControlValues, AnAngleReadsLenientlyTheFrequencyAndDurationMustBeginWithANumber)
{
    EXPECT_EQ(ReadAngleText(U16("12.5")), 12.5);
    EXPECT_EQ(ReadAngleText(U16("abc")), 0.0);
    EXPECT_EQ(ReadFrequencyText(U16(" 50abc")), 50.0);
    EXPECT_FALSE(ReadFrequencyText(U16("abc")));
    EXPECT_FALSE(ReadFrequencyText(U16("inf")));
    EXPECT_EQ(ReadCyclesText(U16("12.5")), 12);
    EXPECT_FALSE(ReadCyclesText(U16("x2")));
    EXPECT_EQ(ReadCyclesText(U16("99999999999")), std::numeric_limits<int>::max());
}

// Every one of the twelve angles, and only they and the frequency, come back as the edits
// show them.
TEST(ControlValues, ADefinitionReadBackHasWholeAnglesAndTheFrequencyTheEditShows)
{
    std::set<const double*> seen;
    WaveformDefinition def;
    for (int i = 0; i < kAngleCount; ++i) {
        def.*kAngleFields[i] = 10.5 + i + 0.25;
        seen.insert(&(def.*kAngleFields[i]));
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kAngleCount)) << "each angle once";
    def.m_fFrequency = 1.0 / 3;
    def.m_fSubcycleFrequency = 12.34;
    WaveformDefinition expected = def;
    for (int i = 0; i < kAngleCount; ++i)
        expected.*kAngleFields[i] = std::round(def.*kAngleFields[i]);
    expected.m_fFrequency = 0.333333333333333;
    ReadBackThroughControls(def);
    EXPECT_EQ(def, expected);

    def.m_fFrequency = std::numeric_limits<double>::quiet_NaN();
    ReadBackThroughControls(def);
    EXPECT_EQ(def.m_fFrequency, 0.0) << "a frequency no edit can show";
}

} // namespace
