#include "device/calibration_block.h"

#include "device/block_crc.h"
#include "device/scaled_word.h"
#include "waveform/numeric_conversion.h"

namespace {

constexpr int kChannelWords = 1 + 2 * kSlotCount; // 129
constexpr int kCrcWord = kChannelCount * kChannelWords;
constexpr double kFactor = 1000.0;
const char* const kWhere = "the calibration block";

int OffsetWord(int channel)
{
    return kChannelWords * channel;
}

int AmplitudeWord(int channel, int slot)
{
    return kChannelWords * channel + 1 + 2 * slot;
}

int PhaseWord(int channel, int slot)
{
    return kChannelWords * channel + 2 + 2 * slot;
}

std::string EntryName(const char* base, int channel, int slot)
{
    return std::string(base) + "[" + std::to_string(channel) + "][" + std::to_string(slot) + "]";
}

void DecodeReal(std::uint16_t word, double& value)
{
    if (word != kAbsentWord)
        value = DecodeScaled(word, kFactor);
}

} // namespace

int EncodeCalibrationBlock(const CalibrationTable& cal, BlockBuffer& buffer)
{
    FillAbsent(buffer);
    for (int c = 0; c < kChannelCount; ++c) {
        buffer[OffsetWord(c)] = LowWord(cal.m_nOffset[c]);
        for (int h = 0; h < kSlotCount; ++h) {
            buffer[AmplitudeWord(c, h)] =
                EncodeScaled(cal.m_fAmplitude[c][h], kFactor, kCalibrationBias);
            buffer[PhaseWord(c, h)] = EncodeScaled(cal.m_fPhase[c][h], kFactor, kCalibrationBias);
        }
    }
    buffer[kCrcWord] = BlockCrc(buffer.data(), kCrcWord);
    return kCalibrationBlockLength;
}

BlockDecodeResult DecodeCalibrationBlock(const BlockBuffer& buffer, CalibrationTable& cal)
{
    cal.SetNeutral();
    for (int c = 0; c < kChannelCount; ++c) {
        if (buffer[OffsetWord(c)] != kAbsentWord)
            cal.m_nOffset[c] = SignExtend(buffer[OffsetWord(c)]);
        for (int h = 0; h < kSlotCount; ++h) {
            DecodeReal(buffer[AmplitudeWord(c, h)], cal.m_fAmplitude[c][h]);
            DecodeReal(buffer[PhaseWord(c, h)], cal.m_fPhase[c][h]);
        }
    }
    return CheckBlockCrc(buffer, kCrcWord);
}

std::vector<std::string> CalibrationBlockProblems(const CalibrationTable& cal)
{
    std::vector<std::string> problems;
    for (int c = 0; c < kChannelCount; ++c) {
        if (!RawFits(cal.m_nOffset[c]))
            problems.push_back(DoesNotFit("m_nOffset[" + std::to_string(c) + "]",
                                          static_cast<std::int64_t>(cal.m_nOffset[c]), kWhere));
        for (int h = 0; h < kSlotCount; ++h) {
            if (!ScaledFits(cal.m_fAmplitude[c][h], kFactor, kCalibrationBias))
                problems.push_back(
                    DoesNotFit(EntryName("m_fAmplitude", c, h), cal.m_fAmplitude[c][h], kWhere));
            if (!ScaledFits(cal.m_fPhase[c][h], kFactor, kCalibrationBias))
                problems.push_back(
                    DoesNotFit(EntryName("m_fPhase", c, h), cal.m_fPhase[c][h], kWhere));
        }
    }
    return problems;
}
