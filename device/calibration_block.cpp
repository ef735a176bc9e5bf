#include "device/calibration_block.h"

#include "device/block_crc.h"
#include "device/scaled_word.h"
#include "waveform/numeric_conversion.h"

namespace {

constexpr int kChannelWords = 1 + 2 * kSlotCount; // 129
constexpr int kCrcWord = kChannelCount * kChannelWords;
constexpr double kFactor = 1000.0;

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

// An entry as the calibration dialog shows it: channel, row of the list and what it corrects.
ValueName EntryName(int channel, int slot, const char* part, const char* unit)
{
    const std::string row =
        slot == 0 ? std::string("Fundamental") : "Harmonic " + std::to_string(slot + 1);
    return {std::string("Calibration ") + kChannelNames[channel] + " " + row + " " + part, unit};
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
    auto add = [&problems](std::string problem) {
        if (!problem.empty())
            problems.push_back(std::move(problem));
    };
    for (int c = 0; c < kChannelCount; ++c) {
        add(RawProblem({std::string(kChannelNames[c]) + " Offset", " counts"}, cal.m_nOffset[c]));
        for (int h = 0; h < kSlotCount; ++h) {
            add(ScaledProblem(EntryName(c, h, "scaler", ""), cal.m_fAmplitude[c][h], kFactor,
                              kCalibrationBias));
            add(ScaledProblem(EntryName(c, h, "phase correction", "\u00B0"), cal.m_fPhase[c][h],
                              kFactor, kCalibrationBias));
        }
    }
    return problems;
}
