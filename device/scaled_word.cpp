#include "device/scaled_word.h"

#include "waveform/numeric_conversion.h"

#include <charconv>
#include <cmath>

namespace {

bool FitsWord(std::int64_t value)
{
    return value >= -32768 && value <= 32767 && value != -1;
}

} // namespace

std::uint16_t EncodeScaled(double value, double factor, double bias)
{
    return LowWord(TruncateToInt64((value + bias) * factor));
}

double DecodeScaled(std::uint16_t word, double factor)
{
    return SignExtend(word) / factor;
}

bool ScaledFits(double value, double factor, double bias)
{
    const double scaled = (value + bias) * factor;
    return std::isfinite(scaled) && FitsWord(TruncateToInt64(scaled));
}

bool RawFits(std::int64_t value)
{
    return FitsWord(value);
}

std::string DoesNotFit(const std::string& name, double value, const std::string& where)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return name + " = " + std::string(text, result.ptr) + " does not fit " + where;
}

std::string DoesNotFit(const std::string& name, std::int64_t value, const std::string& where)
{
    return name + " = " + std::to_string(value) + " does not fit " + where;
}
