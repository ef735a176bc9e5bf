#include "device/register_map.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(RegisterMap, AreasAndPagesOfAPreset)
{
    struct Case
    {
        int m_nPreset;
        int m_nArea;
        std::uint16_t m_wFirstSamplePage;
        std::uint16_t m_wLastSamplePage;
        std::uint16_t m_wFirstBlockPage;
        std::uint16_t m_wLastBlockPage;
        std::uint16_t m_wSelect;
    };
    const Case cases[] = {
        {3, 3, 0x0300, 0x030F, 0x1300, 0x1310, 2},
        {0, 8, 0x0800, 0x080F, 0x1800, 0x1810, 7}, // "None"
        {7, 7, 0x0700, 0x077F, 0x1700, 0x1710, 6}, // inrush: 128 sample pages
        {1, 1, 0x0100, 0x010F, 0x1100, 0x1110, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_nPreset);
        const int area = PresetArea(c.m_nPreset);
        EXPECT_EQ(area, c.m_nArea);
        EXPECT_EQ(PageNumber(area, 0), c.m_wFirstSamplePage);
        EXPECT_EQ(PageNumber(area, SamplePageCount(c.m_nPreset) - 1), c.m_wLastSamplePage);
        EXPECT_EQ(PageNumber(PresetBlockArea(area), 0), c.m_wFirstBlockPage);
        EXPECT_EQ(PageNumber(PresetBlockArea(area), kPresetBlockPages - 1), c.m_wLastBlockPage);
        EXPECT_EQ(SelectPresetValue(area), c.m_wSelect);
    }
    EXPECT_EQ(PresetArea(-1), -1);
    EXPECT_EQ(PresetArea(8), -1);
    EXPECT_EQ(PageNumber(kCalibrationArea, 0), 0x1F00);
}

TEST(RegisterMap, StatusSelectsPresetOrNone)
{
    EXPECT_EQ(PresetFromStatus(0), 1);
    EXPECT_EQ(PresetFromStatus(6), 7);
    EXPECT_EQ(PresetFromStatus(7), 0);
    EXPECT_EQ(PresetFromStatus(0xFFFF), 0);
}

TEST(RegisterMap, FrequencyRegister)
{
    EXPECT_EQ(FrequencyRegisterValue(60), 7680);
    EXPECT_EQ(FrequencyRegisterValue(50.004), 6400);
    EXPECT_EQ(FrequencyRegisterValue(511.99), 65534);
    EXPECT_EQ(FrequencyRegisterValue(std::nan("")), 0);
    EXPECT_FALSE(FrequencyRegisterProblem(60));
    EXPECT_FALSE(FrequencyRegisterProblem(511.99));
    EXPECT_EQ(FrequencyRegisterProblem(512),
              "Frequency 512 Hz is above the highest the generator holds, 511.99 Hz.");
    EXPECT_EQ(FrequencyRegisterProblem(-5),
              "Frequency -5 Hz is below the lowest the generator holds, 0 Hz.");
    EXPECT_EQ(FrequencyRegisterProblem(std::nan("")),
              "Frequency nan is not a number the generator can hold.");
    EXPECT_TRUE(FrequencyRegisterProblem(INFINITY));
}

TEST(RegisterMap, TriggerRegister)
{
    WaveformDefinition def;
    def.m_nTransientCycles = 70000;
    def.m_nPreset = 5;
    EXPECT_EQ(TriggerRegisterProblem(def), "Transient duration 70000 cycles is above the highest "
                                           "the generator holds, 65535 cycles.");
    def.m_nTransientCycles = -1;
    EXPECT_TRUE(TriggerRegisterProblem(def));
    for (const int preset : {6, 7}) { // always 16 cycles: the count is not sent
        def.m_nPreset = preset;
        EXPECT_EQ(TriggerRegisterValue(def), 16);
        EXPECT_FALSE(TriggerRegisterProblem(def));
    }
    def.m_nPreset = 2;
    def.m_nTransientCycles = 65535;
    EXPECT_EQ(TriggerRegisterValue(def), 65535);
    EXPECT_FALSE(TriggerRegisterProblem(def));
}
