#include "device/block_crc.h"
#include "device/preset_block.h"
#include "files/definition_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

BlockBuffer Encoded(const WaveformDefinition& def)
{
    BlockBuffer buffer;
    buffer.fill(0x1234);
    EXPECT_EQ(EncodePresetBlock(def, buffer), kPresetBlockLength);
    return buffer;
}

WaveformDefinition Decoded(const BlockBuffer& buffer, bool* crcFailed = nullptr)
{
    WaveformDefinition def;
    const BlockDecodeResult result = DecodePresetBlock(buffer, def);
    if (crcFailed)
        *crcFailed = result.m_bCrcFailed;
    return def;
}

// A definition with every field away from its default, all in hundredths, the phases and
// angles partly negative.
WaveformDefinition Busy()
{
    WaveformDefinition def;
    for (int c = 0; c < kChannelCount; ++c) {
        for (int s = 0; s < kSlotCount; ++s) {
            def.m_fNormalScale[c][s] = (c * 64 + s) % 97 * 1.25;
            def.m_fTransientScale[c][s] = (c * 64 + s) % 89 * 0.5;
            def.m_fNormalPhase[c][s] = ((c * 64 + s) % 359) * 0.25 - 45;
            def.m_fTransientPhase[c][s] = ((c * 64 + s) % 300) * 0.75 - 100;
        }
    }
    double angle = -60.5;
    for (double* a :
         {&def.m_fV12Angle, &def.m_fV23Angle, &def.m_fVI1Angle, &def.m_fVI2Angle, &def.m_fVI3Angle,
          &def.m_fV1NAngle, &def.m_fTransientV12Angle, &def.m_fTransientV23Angle,
          &def.m_fTransientVI1Angle, &def.m_fTransientVI2Angle, &def.m_fTransientVI3Angle,
          &def.m_fTransientV1NAngle})
        *a = angle += 17;
    def.m_fFrequency = 50.25;
    def.m_nTransientCycles = 250;
    def.m_fSubcycleFrequency = 1234.5;
    def.m_fSubcycleAmplitude = 12.5;
    def.m_fSubcycleDuration = 1.25;
    def.m_fSubcycleDelay = 2.75;
    def.m_fSubcycleDecay = 0.5;
    def.m_wSubcycleChannelMask = 0x00A5;
    return def;
}

void ExpectSameFields(const WaveformDefinition& a, const WaveformDefinition& b)
{
    for (int c = 0; c < kChannelCount; ++c) {
        for (int s = 0; s < kSlotCount; ++s) {
            EXPECT_DOUBLE_EQ(a.m_fNormalScale[c][s], b.m_fNormalScale[c][s]) << c << "," << s;
            EXPECT_DOUBLE_EQ(a.m_fTransientScale[c][s], b.m_fTransientScale[c][s]);
            EXPECT_DOUBLE_EQ(a.m_fNormalPhase[c][s], b.m_fNormalPhase[c][s]) << c << "," << s;
            EXPECT_DOUBLE_EQ(a.m_fTransientPhase[c][s], b.m_fTransientPhase[c][s]);
        }
    }
    EXPECT_DOUBLE_EQ(a.m_fV12Angle, b.m_fV12Angle);
    EXPECT_DOUBLE_EQ(a.m_fV23Angle, b.m_fV23Angle);
    EXPECT_DOUBLE_EQ(a.m_fVI1Angle, b.m_fVI1Angle);
    EXPECT_DOUBLE_EQ(a.m_fVI2Angle, b.m_fVI2Angle);
    EXPECT_DOUBLE_EQ(a.m_fVI3Angle, b.m_fVI3Angle);
    EXPECT_DOUBLE_EQ(a.m_fV1NAngle, b.m_fV1NAngle);
    EXPECT_DOUBLE_EQ(a.m_fTransientV12Angle, b.m_fTransientV12Angle);
    EXPECT_DOUBLE_EQ(a.m_fTransientV23Angle, b.m_fTransientV23Angle);
    EXPECT_DOUBLE_EQ(a.m_fTransientVI1Angle, b.m_fTransientVI1Angle);
    EXPECT_DOUBLE_EQ(a.m_fTransientVI2Angle, b.m_fTransientVI2Angle);
    EXPECT_DOUBLE_EQ(a.m_fTransientVI3Angle, b.m_fTransientVI3Angle);
    EXPECT_DOUBLE_EQ(a.m_fTransientV1NAngle, b.m_fTransientV1NAngle);
    EXPECT_DOUBLE_EQ(a.m_fFrequency, b.m_fFrequency);
    EXPECT_EQ(a.m_nTransientCycles, b.m_nTransientCycles);
    EXPECT_DOUBLE_EQ(a.m_fSubcycleFrequency, b.m_fSubcycleFrequency);
    EXPECT_DOUBLE_EQ(a.m_fSubcycleAmplitude, b.m_fSubcycleAmplitude);
    EXPECT_DOUBLE_EQ(a.m_fSubcycleDuration, b.m_fSubcycleDuration);
    EXPECT_DOUBLE_EQ(a.m_fSubcycleDelay, b.m_fSubcycleDelay);
    EXPECT_DOUBLE_EQ(a.m_fSubcycleDecay, b.m_fSubcycleDecay);
    EXPECT_EQ(a.m_wSubcycleChannelMask, b.m_wSubcycleChannelMask);
}

} // namespace

TEST(PresetBlock, EncodesTheLayout)
{
    WaveformDefinition def;
    def.m_fNormalScale[1][0] = 12.5;
    def.m_fTransientScale[0][1] = 0.01;
    def.m_fNormalPhase[2][5] = -30.0;
    def.m_fTransientPhase[7][63] = 12.34;
    def.m_fTransientVI3Angle = 33;
    def.m_fV1NAngle = 7;
    def.m_fTransientV1NAngle = -8;
    def.m_nTransientCycles = -3;
    def.m_fSubcycleDecay = 0.25;
    def.m_wSubcycleChannelMask = 0x00A5;
    const BlockBuffer block = Encoded(def);

    struct Expected
    {
        int m_nWord;
        std::uint16_t m_wValue;
    };
    const Expected table[] = {
        {0, 10000},                               // V1 fundamental 100 %, channel-major
        {64 * 1 + 0, 1250},                       // V2 fundamental 12.5 %
        {64 * 3 + 0, 0},                          // VN fundamental 0
        {512 + 1, 1},                             // transient V1 slot 1, 0.01 %
        {1024, 12000},                            // V12 120 degrees
        {1033, 3300},                             // transient VI3
        {1034, 0x1770},                           // 60.0 Hz -> 6000
        {1035, 0xFFFD},                           // -3 cycles, low 16 bits
        {1036, 700},                              // V1N after frequency and cycles
        {1037, static_cast<std::uint16_t>(-800)}, // -8 -> (-8.005) x 100 -> -800
        {1038 + 64 * 2 + 5, 0xF448},              // -30.00 -> -3000
        {1550 + 64 * 7 + 63, 1234},               // 12.34
        {2062, 10000},                            // normal level 100 %
        {2063, 10000},                            // transient level 100 %
        {2064, 10000},                            // 1000 Hz, x 10
        {2065, 3000},                             // 30 %
        {2066, 50},                               // 0.5
        {2067, 350},                              // 3.5
        {2068, 25},                               // 0.25
        {2069, 0x00A5},                           // mask, raw
    };
    for (const Expected& e : table)
        EXPECT_EQ(block[e.m_nWord], e.m_wValue) << "word " << e.m_nWord;
    EXPECT_EQ(block[2070], BlockCrc(block.data(), 2070));
    for (std::size_t w = kPresetBlockLength; w < kBlockBufferWords; ++w)
        ASSERT_EQ(block[w], kAbsentWord) << w;
}

TEST(PresetBlock, RoundTripKeepsEveryField)
{
    const WaveformDefinition def = Busy();
    bool crcFailed = true;
    const WaveformDefinition back = Decoded(Encoded(def), &crcFailed);
    EXPECT_FALSE(crcFailed);
    ExpectSameFields(back, def);
}

// The rounding offset points away from zero, so a negative value is the mirror image of its
// magnitude, and the words of positive values are those blocks on generators already hold.
TEST(PresetBlock, NegativeValuesAreStoredAsTheMirrorOfTheirMagnitude)
{
    struct Case
    {
        double m_fPhase;
        std::int16_t m_nWord;
        double m_fReadBack;
    };
    const Case cases[] = {
        {-30.0, -3000, -30.0}, {-29.994, -2999, -29.99}, {-29.996, -3000, -30.0},
        {-0.004, 0, 0.0},      {-0.25, -25, -0.25},      {-327.68, -32768, -327.68},
        {30.0, 3000, 30.0},    {29.994, 2999, 29.99},    {29.996, 3000, 30.0},
        {12.34, 1234, 12.34},  {0.004, 0, 0.0},          {327.67, 32767, 327.67},
    };
    for (const Case& c : cases) {
        WaveformDefinition def;
        def.m_fNormalPhase[1][2] = c.m_fPhase;
        const BlockBuffer block = Encoded(def);
        EXPECT_EQ(block[1038 + 64 + 2], static_cast<std::uint16_t>(c.m_nWord)) << c.m_fPhase;
        EXPECT_EQ(Decoded(block).m_fNormalPhase[1][2], c.m_fReadBack) << c.m_fPhase;
    }

    WaveformDefinition def;
    def.m_fV23Angle = -0.01; // scales to -1: the word reads as absent
    def.m_fFrequency = 59.999;
    const WaveformDefinition back = Decoded(Encoded(def));
    EXPECT_EQ(back.m_fV23Angle, 120.0);
    EXPECT_EQ(back.m_fFrequency, 60.0);
}

TEST(PresetBlock, ErasedBlockDecodesToDefaultsWithoutCheck)
{
    BlockBuffer erased;
    FillAbsent(erased);
    WaveformDefinition def = Busy();
    def.m_fNormalLevel = 80;
    def.m_nPreset = 4;
    const BlockDecodeResult result = DecodePresetBlock(erased, def);
    EXPECT_FALSE(result.m_bCrcFailed);
    ExpectSameFields(def, WaveformDefinition());
    EXPECT_EQ(def.m_fNormalLevel, 80); // levels and preset are no part of the reset
    EXPECT_EQ(def.m_nPreset, 4);
}

TEST(PresetBlock, LevelWordsFoldIntoTheScales)
{
    WaveformDefinition def = Busy();
    BlockBuffer block = Encoded(def);
    block[2062] = 5000; // 50 %
    block[2070] = BlockCrc(block.data(), 2070);
    WaveformDefinition back;
    back.m_fNormalLevel = 100;
    EXPECT_FALSE(DecodePresetBlock(block, back).m_bCrcFailed);
    EXPECT_EQ(back.m_fNormalLevel, 100);
    for (int c = 0; c < kChannelCount; ++c) {
        for (int s = 0; s < kSlotCount; ++s) {
            EXPECT_DOUBLE_EQ(back.m_fNormalScale[c][s], def.m_fNormalScale[c][s] / 2);
            EXPECT_DOUBLE_EQ(back.m_fTransientScale[c][s], def.m_fTransientScale[c][s]);
        }
    }
}

// The factor is (word / 100) / 100, and each scale is multiplied by it once: other orders of
// the same arithmetic give other last bits, so the comparison is exact.
TEST(PresetBlock, LevelFactorIsTheWordDividedBy100Twice)
{
    WaveformDefinition def;
    def.m_fNormalScale[0][0] = 12.5;
    def.m_fNormalScale[3][7] = 100;
    def.m_fTransientScale[6][1] = 33.33;
    BlockBuffer block = Encoded(def);
    block[2062] = 47;  // 0.47 %
    block[2063] = 193; // 1.93 %
    block[2070] = BlockCrc(block.data(), 2070);
    const WaveformDefinition back = Decoded(block);

    const double normalFactor = 47 / 100.0 / 100.0;
    const double transientFactor = 193 / 100.0 / 100.0;
    EXPECT_EQ(back.m_fNormalScale[0][0], 12.5 * normalFactor);
    EXPECT_EQ(back.m_fNormalScale[3][7], 100 * normalFactor);
    EXPECT_EQ(back.m_fTransientScale[6][1], 33.33 * transientFactor);
    // The cases tell the orders apart: one division by 10000, or multiplying first, differs.
    EXPECT_NE(12.5 * normalFactor, 12.5 * (47 / 10000.0));
    EXPECT_NE(100 * normalFactor, 100 * 47 / 100.0 / 100.0);
    EXPECT_NE(100 * normalFactor, 100 * (47 / 10000.0));
}

TEST(PresetBlock, CrcMismatchIsReportedAndValuesStay)
{
    BlockBuffer block = Encoded(Busy());
    block[1034] = 5000; // 50 Hz, CRC left as it was
    bool crcFailed = false;
    const WaveformDefinition back = Decoded(block, &crcFailed);
    EXPECT_TRUE(crcFailed);
    EXPECT_EQ(back.m_fFrequency, 50.0);
}

TEST(PresetBlock, ProblemsNameEveryFieldThatDoesNotFit)
{
    WaveformDefinition def;
    EXPECT_TRUE(PresetBlockProblems(def).empty());
    EXPECT_TRUE(PresetBlockProblems(Busy()).empty());

    def.m_fNormalScale[0][0] = 327.67;  // fits
    def.m_fNormalPhase[2][0] = -725;    // -72500
    def.m_fTransientScale[7][63] = 400; // 40000
    def.m_fV23Angle = std::numeric_limits<double>::quiet_NaN();
    def.m_fFrequency = 1e300;
    def.m_fSubcycleFrequency = 3276.7; // x 10 fits
    def.m_fSubcycleDelay = -0.01;      // reads back as the default
    def.m_nTransientCycles = 40000;
    def.m_wSubcycleChannelMask = 0xFFFF;
    def.m_fTransientLevel = -std::numeric_limits<double>::infinity();
    const std::vector<std::string> expected = {
        "Transient IN Harmonic 64 amplitude 400 % is above the highest the generator holds, "
        "327.67 %.",
        "V23 angle nan is not a number the generator can hold.",
        "Frequency 1e+300 Hz is above the highest the generator holds, 327.67 Hz.",
        "Transient duration 40000 cycles is above the highest the generator holds, 32767 cycles.",
        "Normal V3 Fundamental phase -725\u00B0 is below the lowest the generator holds, "
        "-327.68\u00B0.",
        "Transient waveform level -inf % is below the lowest the generator holds, -327.68 %.",
        "Subcycle delay -0.01 cycles is stored as the word the generator reads as \"no value\", "
        "so it cannot be kept: use 0 or -0.02 cycles.",
        "Subcycle channels hold bits beyond the eight channels: open Subcycle and press OK to "
        "clear them.",
    };
    EXPECT_EQ(PresetBlockProblems(def), expected);

    // Encoding such a definition stays defined and still returns the whole block.
    BlockBuffer block;
    EXPECT_EQ(EncodePresetBlock(def, block), kPresetBlockLength);
    EXPECT_EQ(block[1025], 0); // NaN stores 0
    EXPECT_EQ(block[1038 + 128], static_cast<std::uint16_t>(-72500 & 0xFFFF));
}

// The read-back report names fields by their file keys; it must call each field what the
// refusal messages call it, and every key the block keeps must have a name.
TEST(PresetBlock, EveryFileKeyTheBlockKeepsIsNamedAsItsMessagesNameIt)
{
    const struct
    {
        const char* m_szKey;
        const char* m_szCaption;
    } kCases[] = {
        {"m_fV12Angle", "V12 angle"},
        {"m_fTransientVI3Angle", "Transient VI3 angle"},
        {"m_fFrequency", "Frequency"},
        {"m_nTransientCycles", "Transient duration"},
        {"m_fSubcycleDecay", "Subcycle decay"},
        {"m_wSubcycleChannelMask", "Subcycle channels"},
        {"m_fNormalScale000", "Normal V1 Fundamental amplitude"},
        {"m_fNormalPhase213", "Normal V3 Harmonic 14 phase"},
        {"m_fTransientScale763", "Transient IN Harmonic 64 amplitude"},
        {"m_nPreset", ""}, // the operator's choice, not kept in the block
        {"m_fNoSuchField", ""},
        {"", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(PresetFieldCaption(c.m_szKey), c.m_szCaption) << c.m_szKey;
    for (const DefinitionKey& key : DefinitionKeys()) {
        if (key.m_nKind != kkPreset) {
            EXPECT_FALSE(PresetFieldCaption(key.m_strName).empty()) << key.m_strName;
        }
    }

    WaveformDefinition def;
    def.m_fNormalPhase[2][13] = -725;
    ASSERT_EQ(PresetBlockProblems(def).size(), 1u);
    EXPECT_EQ(PresetBlockProblems(def)[0].rfind(PresetFieldCaption("m_fNormalPhase213") + " ", 0),
              0u);
}
