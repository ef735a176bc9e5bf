#include "device/register_map.h"

#include "device/calibration_block.h"
#include "device/preset_block.h"
#include "device/scaled_word.h"
#include "waveform/numeric_conversion.h"

#include <cmath>

static_assert(kPresetBlockPages * kPageWords >= kPresetBlockLength &&
              (kPresetBlockPages - 1) * kPageWords < kPresetBlockLength);
static_assert(kCalibrationBlockPages * kPageWords >= kCalibrationBlockLength &&
              (kCalibrationBlockPages - 1) * kPageWords < kCalibrationBlockLength);
static_assert(kInrushSamplePages * kPageWords == kBlockBufferWords);

namespace {

// A trigger on preset 6 or on the inrush preset plays 16 transient cycles whatever duration
// the definition holds; the two share that register value but nothing else.
bool UsesLongTransient(int preset)
{
    return preset == 6 || IsInrushPreset(preset);
}

} // namespace

int PresetArea(int preset)
{
    if (preset == 0)
        return kNonePresetArea;
    if (preset >= 1 && preset <= 7)
        return preset;
    return -1;
}

int PresetBlockArea(int area)
{
    return kPresetBlockAreaBase + area;
}

std::uint16_t PageNumber(int area, int pageIndex)
{
    return LowWord(static_cast<std::int64_t>(area) * kPagesPerArea + pageIndex);
}

int SamplePageCount(int preset)
{
    return IsInrushPreset(preset) ? kInrushSamplePages : kSamplePages;
}

std::uint16_t SelectPresetValue(int area)
{
    return LowWord(static_cast<std::int64_t>(area) - 1);
}

int PresetFromStatus(std::uint16_t value)
{
    return value <= 6 ? value + 1 : 0;
}

std::uint16_t FrequencyRegisterValue(double frequency)
{
    return LowWord(TruncateToInt64(frequency * 128));
}

std::uint16_t TriggerRegisterValue(const WaveformDefinition& def)
{
    if (UsesLongTransient(def.m_nPreset))
        return kLongTransientPresetCycles;
    return LowWord(def.m_nTransientCycles);
}

std::optional<std::string> FrequencyRegisterProblem(double frequency)
{
    const double scaled = frequency * 128;
    if (std::isfinite(scaled) && scaled > -1 && scaled < 65536)
        return std::nullopt;
    // 65535 / 128 = 511.9921875: the highest in the hundredths the frequency edit shows.
    return RangeProblem({"Frequency", " Hz"}, frequency, "0", "511.99");
}

std::optional<std::string> TriggerRegisterProblem(const WaveformDefinition& def)
{
    if (UsesLongTransient(def.m_nPreset))
        return std::nullopt;
    if (def.m_nTransientCycles >= 0 && def.m_nTransientCycles <= 65535)
        return std::nullopt;
    return RangeProblem({"Transient duration", " cycles"}, def.m_nTransientCycles, "0", "65535");
}
