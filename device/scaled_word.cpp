#include "device/scaled_word.h"

#include "waveform/numeric_conversion.h"

#include <charconv>
#include <cmath>

namespace {

bool FitsWord(std::int64_t value)
{
    return value >= -32768 && value <= 32767 && value != -1;
}

// The rounding offset points away from zero on either side, so a negative value is stored
// as the mirror image of its magnitude (-30.00 as -3000, not -2999) and reads back as itself.
double Scale(double value, double factor, double bias)
{
    return value < 0 ? (value - bias) * factor : (value + bias) * factor;
}

} // namespace

std::uint16_t EncodeScaled(double value, double factor, double bias)
{
    return LowWord(TruncateToInt64(Scale(value, factor, bias)));
}

double DecodeScaled(std::uint16_t word, double factor)
{
    return SignExtend(word) / factor;
}

bool ScaledFits(double value, double factor, double bias)
{
    const double scaled = Scale(value, factor, bias);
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
