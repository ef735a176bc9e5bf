#include "device/block_crc.h"
#include "device/calibration_block.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

CalibrationTable Busy()
{
    CalibrationTable cal;
    for (int c = 0; c < kChannelCount; ++c) {
        cal.m_nOffset[c] = 37 * c - 150; // raw integers keep their sign
        for (int h = 0; h < kSlotCount; ++h) {
            cal.m_fAmplitude[c][h] = 0.95 + 0.001 * (c + h);
            cal.m_fPhase[c][h] = 0.007 * (c * 64 + h) - 1.5; // negative ones too
        }
    }
    return cal;
}

} // namespace

TEST(CalibrationBlock, EncodesTheLayout)
{
    CalibrationTable cal;
    cal.m_nOffset[0] = -100;
    cal.m_nOffset[7] = 25;
    cal.m_fPhase[0][0] = 1.5;
    cal.m_fAmplitude[2][63] = 0.9995;
    cal.m_fPhase[7][63] = -2.25;
    BlockBuffer block;
    EXPECT_EQ(EncodeCalibrationBlock(cal, block), kCalibrationBlockLength);

    struct Expected
    {
        int m_nWord;
        std::uint16_t m_wValue;
    };
    const Expected table[] = {
        {0, static_cast<std::uint16_t>(-100)}, // offset, raw
        {1, 1000},                             // amplitude 1.0
        {2, 1500},                             // phase 1.5 degrees
        {129 * 1, 0},                          // offset of V2
        {129 * 2 + 1 + 2 * 63, 1000},          // 0.9995 + 0.0005 -> 1000
        {129 * 7, 25},
        {129 * 7 + 2 + 2 * 63, static_cast<std::uint16_t>(-2250)}, // -2.2505 x 1000
    };
    for (const Expected& e : table)
        EXPECT_EQ(block[e.m_nWord], e.m_wValue) << "word " << e.m_nWord;
    EXPECT_EQ(block[1032], BlockCrc(block.data(), 1032));
    for (std::size_t w = kCalibrationBlockLength; w < kBlockBufferWords; ++w)
        ASSERT_EQ(block[w], kAbsentWord) << w;
}

TEST(CalibrationBlock, RoundTripKeepsEveryValue)
{
    const CalibrationTable cal = Busy();
    BlockBuffer block;
    EncodeCalibrationBlock(cal, block);
    CalibrationTable back;
    EXPECT_FALSE(DecodeCalibrationBlock(block, back).m_bCrcFailed);
    for (int c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(back.m_nOffset[c], cal.m_nOffset[c]);
        for (int h = 0; h < kSlotCount; ++h) {
            EXPECT_NEAR(back.m_fAmplitude[c][h], cal.m_fAmplitude[c][h], 1e-9) << c << "," << h;
            EXPECT_NEAR(back.m_fPhase[c][h], cal.m_fPhase[c][h], 1e-9) << c << "," << h;
        }
    }
}

TEST(CalibrationBlock, ErasedBlockGivesNeutralTableWithoutCheck)
{
    BlockBuffer erased;
    FillAbsent(erased);
    CalibrationTable cal = Busy();
    EXPECT_FALSE(DecodeCalibrationBlock(erased, cal).m_bCrcFailed);
    EXPECT_EQ(cal, CalibrationTable());
}

TEST(CalibrationBlock, CrcMismatchIsReportedAndValuesStay)
{
    BlockBuffer block;
    EncodeCalibrationBlock(Busy(), block);
    block[129 * 3] = 77;
    CalibrationTable back;
    EXPECT_TRUE(DecodeCalibrationBlock(block, back).m_bCrcFailed);
    EXPECT_EQ(back.m_nOffset[3], 77);
}

TEST(CalibrationBlock, ProblemsNameEveryValueThatDoesNotFit)
{
    CalibrationTable cal = Busy();
    EXPECT_TRUE(CalibrationBlockProblems(cal).empty());
    cal.m_nOffset[1] = -1; // its word would read as absent, that is 0
    cal.m_nOffset[4] = 40000;
    cal.m_fPhase[2][0] = 40; // 40000
    cal.m_fAmplitude[6][9] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::string> expected = {
        "V2 Offset -1 counts is stored as the word the generator reads as \"no value\", so it "
        "cannot be kept: use 0 or -2 counts.",
        "Calibration V3 Fundamental phase correction 40\u00B0 is above the highest the "
        "generator holds, 32.767\u00B0.",
        "I1 Offset 40000 counts is above the highest the generator holds, 32767 counts.",
        "Calibration I3 Harmonic 10 scaler nan is not a number the generator can hold.",
    };
    EXPECT_EQ(CalibrationBlockProblems(cal), expected);
    BlockBuffer block;
    EXPECT_EQ(EncodeCalibrationBlock(cal, block), kCalibrationBlockLength);
    EXPECT_EQ(block[129 * 4], static_cast<std::uint16_t>(40000));
}
