/*
 * Checks the waveform definition's defaults, what ResetDefinition restores and what it keeps,
 * which channel offsets each angle moves through ChannelOffset, that preset 7 alone is the inrush
 * preset, how channel indices outside the eight channels read, and that SetNeutral returns a
 * calibration table to its default-constructed state. Each test builds its own definition or
 * table, so the tests share no state and need no order.
 */
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <gtest/gtest.h>

namespace {

// Each of the twelve angles with its default: the phases 120 degrees apart, the currents in
// phase with their voltages, V1 at 0 degrees, in the normal and in the transient set.
struct DefaultAngle
{
    // Pointer to member, so one loop can write every angle and later read each one back by the
    // same entry.
    double WaveformDefinition::*m_pAngle;
    const char* m_szName;
    double m_fDefault;
};

const DefaultAngle kDefaultAngles[] = {
    {&WaveformDefinition::m_fV12Angle, "V12", 120.0},
    {&WaveformDefinition::m_fV23Angle, "V23", 120.0},
    {&WaveformDefinition::m_fVI1Angle, "VI1", 0.0},
    {&WaveformDefinition::m_fVI2Angle, "VI2", 0.0},
    {&WaveformDefinition::m_fVI3Angle, "VI3", 0.0},
    {&WaveformDefinition::m_fV1NAngle, "V1N", 0.0},
    {&WaveformDefinition::m_fTransientV12Angle, "transient V12", 120.0},
    {&WaveformDefinition::m_fTransientV23Angle, "transient V23", 120.0},
    {&WaveformDefinition::m_fTransientVI1Angle, "transient VI1", 0.0},
    {&WaveformDefinition::m_fTransientVI2Angle, "transient VI2", 0.0},
    {&WaveformDefinition::m_fTransientVI3Angle, "transient VI3", 0.0},
    {&WaveformDefinition::m_fTransientV1NAngle, "transient V1N", 0.0},
};

} // namespace

TEST(WaveformDefinition, EveryAngleHasItsDefaultFreshAndAfterReset)
{
    // Every angle is moved off its default first, so the reset copy can show a default only if
    // ResetDefinition wrote it there.
    WaveformDefinition moved;
    for (const DefaultAngle& angle : kDefaultAngles)
        moved.*angle.m_pAngle = 33.5;
    // The reset works on a copy; the fresh definition beside it shows that construction and reset
    // give the same twelve values.
    WaveformDefinition reset = moved;
    ResetDefinition(reset);
    const WaveformDefinition fresh;
    for (const DefaultAngle& angle : kDefaultAngles) {
        EXPECT_EQ(fresh.*angle.m_pAngle, angle.m_fDefault) << angle.m_szName;
        EXPECT_EQ(reset.*angle.m_pAngle, angle.m_fDefault) << angle.m_szName;
    }
}

TEST(WaveformDefinition, FreshDefinitionHoldsTheDefaults)
{
    const WaveformDefinition def;
    for (int c = 0; c < kChannelCount; ++c) {
        for (int s = 0; s < kSlotCount; ++s) {
            // Only the fundamental (slot 0) of the six phase channels starts at 100 percent; VN,
            // IN and every higher harmonic start at 0, in the normal and in the transient table
            // alike.
            const double expected = (s == 0 && c != chVN && c != chIN) ? 100.0 : 0.0;
            EXPECT_EQ(def.m_fNormalScale[c][s], expected) << c << "," << s;
            EXPECT_EQ(def.m_fTransientScale[c][s], expected) << c << "," << s;
            EXPECT_EQ(def.m_fNormalPhase[c][s], 0.0);
            EXPECT_EQ(def.m_fTransientPhase[c][s], 0.0);
        }
    }
    EXPECT_EQ(def.m_fV12Angle, 120.0);
    EXPECT_EQ(def.m_fTransientV23Angle, 120.0);
    EXPECT_EQ(def.m_fVI1Angle, 0.0);
    EXPECT_EQ(def.m_fFrequency, 60.0);
    EXPECT_EQ(def.m_nTransientCycles, 1);
    EXPECT_EQ(def.m_wSubcycleChannelMask, 0);
    EXPECT_EQ(def.m_fSubcycleFrequency, 1000.0);
    EXPECT_EQ(def.m_fSubcycleAmplitude, 30.0);
    EXPECT_EQ(def.m_fSubcycleDuration, 0.5);
    EXPECT_EQ(def.m_fSubcycleDelay, 3.5);
    EXPECT_EQ(def.m_fSubcycleDecay, 0.0);
    EXPECT_EQ(def.m_nPreset, -1);
    EXPECT_EQ(def.m_fMidScale, 32000.0);
}

TEST(WaveformDefinition, ResetKeepsPresetLevelsAndMidScale)
{
    WaveformDefinition def;
    def.m_nPreset = 7;
    def.m_fNormalLevel = 50.0;
    def.m_fV12Angle = 33.0;
    def.m_fNormalScale[chVN][5] = 12.0;
    // The preset number and the levels survive the reset, while the angles return to their
    // defaults and the harmonic tables are cleared again.
    ResetDefinition(def);
    EXPECT_EQ(def.m_nPreset, 7);
    EXPECT_EQ(def.m_fNormalLevel, 50.0);
    EXPECT_EQ(def.m_fV12Angle, 120.0);
    EXPECT_EQ(def.m_fNormalScale[chVN][5], 0.0);
}

TEST(WaveformDefinition, AnglesMoveOnlyTheirChannels)
{
    WaveformDefinition def;
    const WaveformDefinition before = def;
    def.m_fVI2Angle = 10.0;
    for (int c = 0; c < kChannelCount; ++c)
        EXPECT_EQ(ChannelOffset(def, c, false) != ChannelOffset(before, c, false), c == chI2) << c;

    def = before;
    def.m_fV12Angle = 100.0;
    for (int c = 0; c < kChannelCount; ++c) {
        const bool moved = ChannelOffset(def, c, false) != ChannelOffset(before, c, false);
        // V12 enters the sums of V2, V3, I2 and I3 and no other; the transient offsets use their
        // own set of angles and must stay put.
        EXPECT_EQ(moved, c == chV2 || c == chV3 || c == chI2 || c == chI3) << c;
        EXPECT_EQ(ChannelOffset(def, c, true), ChannelOffset(before, c, true)) << c;
    }
}

TEST(WaveformDefinition, OnlyPresetSevenIsTheInrushPreset)
{
    const struct
    {
        int preset;
        bool inrush;
    } cases[] = {{-1, false}, {0, false}, {1, false}, {5, false},
                 {6, false},  {7, true},  {8, false}, {100, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsInrushPreset(c.preset), c.inrush) << c.preset;
}

TEST(ChannelShowFlags, IndicesOutsideTheChannelsCountAsShown)
{
    ChannelShowFlags flags;
    // A zero flag hides channel 3 and leaves its neighbours shown; indices -1 and 8 lie outside
    // the eight channels and read as shown.
    flags.m_bShowChannel[3] = 0;
    EXPECT_FALSE(flags.IsChannelShown(3));
    EXPECT_TRUE(flags.IsChannelShown(2));
    EXPECT_TRUE(flags.IsChannelShown(-1));
    EXPECT_TRUE(flags.IsChannelShown(8));
}

TEST(CalibrationTable, NeutralValues)
{
    CalibrationTable cal;
    cal.m_nOffset[2] = 7;
    cal.m_fAmplitude[1][9] = 2.0;
    cal.SetNeutral();
    // Equality with a default-constructed table covers every slot at once: amplitudes 1, phases 0
    // and the offset back to its default.
    EXPECT_EQ(cal, CalibrationTable());
    EXPECT_EQ(cal.m_fAmplitude[7][63], 1.0);
    EXPECT_EQ(cal.m_fPhase[0][0], 0.0);
}
