// What a write request holds, checked against facts worked out here: the area of each preset,
// the frequency word, how many sample words go out and that they interleave the eight channels,
// the block's CRC (CRC-16/XMODEM over each word low byte first, computed below), and what the
// last block page carries after the block.
#include "device/transfer_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::uint16_t Xmodem(const std::vector<std::uint16_t>& words, std::size_t count)
{
    std::uint16_t crc = 0;
    auto feed = [&crc](std::uint8_t by) {
        crc = static_cast<std::uint16_t>(crc ^ (by << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    };
    for (std::size_t i = 0; i < count; ++i) {
        feed(static_cast<std::uint8_t>(words[i] & 0xFF));
        feed(static_cast<std::uint8_t>(words[i] >> 8));
    }
    return crc;
}

struct RequestCase
{
    int m_nPreset;
    int m_nArea;
    std::size_t m_nSampleWords; // 16 pages, or the 128 of the inrush preset
};

class PresetWriteRequestTest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(PresetWriteRequestTest, HoldsTheAreaTheWordsAndTheBlockOfThePreset)
{
    const RequestCase& c = GetParam();
    WaveformDefinition def;
    def.m_nPreset = c.m_nPreset;
    def.m_fFrequency = 50.5;
    def.m_fNormalScale[0][0] = 80;
    def.m_fV12Angle = 100;
    CalibrationTable cal;

    const PresetWriteRequest request = MakePresetWriteRequest(def, cal);

    EXPECT_EQ(request.m_nPreset, c.m_nPreset);
    EXPECT_EQ(request.m_nArea, c.m_nArea);
    EXPECT_EQ(request.m_nSamplePages * 128u, c.m_nSampleWords) << "whole pages of samples";
    EXPECT_EQ(request.m_wFrequency, 0x1940) << "50.5 Hz x 128";
    ASSERT_EQ(request.m_arSamples.size(), c.m_nSampleWords);
    for (std::size_t i = 0; i < request.m_arSamples.size(); ++i)
        ASSERT_EQ(request.m_arSamples[i] >> 12, i % 8) << "word " << i;

    constexpr std::size_t kBlockWords = 2071; // the CRC its last word
    ASSERT_EQ(request.m_arBlockPages.size(), 17u * 128u);
    EXPECT_EQ(request.m_arBlockPages[kBlockWords - 1],
              Xmodem(request.m_arBlockPages, kBlockWords - 1));
    // After the block, the last page carries the absent word 0xFFFF.
    for (std::size_t i = kBlockWords; i < request.m_arBlockPages.size(); ++i)
        ASSERT_EQ(request.m_arBlockPages[i], 0xFFFF) << "word " << i;
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetWriteRequestTest,
                         ::testing::Values(RequestCase{0, 8, 2048}, RequestCase{1, 1, 2048},
                                           RequestCase{6, 6, 2048}, RequestCase{7, 7, 16384}),
                         [](const auto& info) {
                             return "Preset" + std::to_string(info.param.m_nPreset);
                         });

// A read names what it fetches; a preset read keeps the fields the block does not carry.
TEST(ReadRequest, NamesItsTargetThePresetAndTheBaseItDecodesOver)
{
    WaveformDefinition def;
    def.m_nPreset = 5;
    def.m_fMidScale = 1000;
    PresetWriteRequest written;
    written.m_nPreset = 2;
    CalibrationTable cal;
    cal.m_nOffset[0] = 9;

    const ReadRequest preset = MakePresetReadRequest(def);
    const ReadRequest readBack = MakeReadBackRequest(written, def);
    const ReadRequest samples = MakeSampleReadRequest(3);
    const ReadRequest calibration = MakeCalibrationReadRequest(cal);

    EXPECT_EQ(preset.m_target, ReadTarget::preset);
    EXPECT_EQ(preset.m_nPreset, 5);
    EXPECT_EQ(preset.m_defBase.m_fMidScale, 1000);
    EXPECT_EQ(readBack.m_target, ReadTarget::presetReadBack);
    EXPECT_EQ(readBack.m_nPreset, 2) << "the preset written, not the one in the editor";
    EXPECT_EQ(samples.m_target, ReadTarget::samples);
    EXPECT_EQ(samples.m_nPreset, 3);
    EXPECT_EQ(calibration.m_target, ReadTarget::calibration);
    EXPECT_EQ(calibration.m_calBase.m_nOffset[0], 9);
    EXPECT_EQ(MakeSelectedPresetReadRequest().m_target, ReadTarget::selectedPreset);
}

} // namespace
