#include "device/scaled_word.h"

#include "files/number_text.h"
#include "waveform/numeric_conversion.h"

#include <cmath>

namespace {

constexpr std::int64_t kAbsentValue = -1; // the word 0xFFFF

WordFit WordFitOf(std::int64_t value)
{
    if (value > kHighestWord)
        return WordFit::tooHigh;
    if (value < kLowestWord)
        return WordFit::tooLow;
    return value == kAbsentValue ? WordFit::noValue : WordFit::fits;
}

std::string AboveText(const ValueName& name, const std::string& value, const std::string& highest)
{
    return name.m_strName + " " + value + name.m_strUnit +
           " is above the highest the generator holds, " + highest + name.m_strUnit + ".";
}

std::string BelowText(const ValueName& name, const std::string& value, const std::string& lowest)
{
    return name.m_strName + " " + value + name.m_strUnit +
           " is below the lowest the generator holds, " + lowest + name.m_strUnit + ".";
}

std::string NoValueText(const ValueName& name, const std::string& value,
                        const std::string& nextLower)
{
    return name.m_strName + " " + value + name.m_strUnit +
           " is stored as the word the generator reads as \"no value\", so it cannot be kept: "
           "use 0 or " +
           nextLower + name.m_strUnit + ".";
}

std::string NotANumberText(const ValueName& name, const std::string& value)
{
    return name.m_strName + " " + value + " is not a number the generator can hold.";
}

// The value nearest below the one that reads as "no value" that the generator keeps.
std::string NextLowerThanNoValue(double factor, double bias)
{
    for (int word = -2; word > -10; --word)
        if (ScaledFit(word / factor, factor, bias) == WordFit::fits)
            return FormatShortest(word / factor);
    return FormatShortest(-2 / factor);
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

WordFit ScaledFit(double value, double factor, double bias)
{
    const double scaled = Scale(value, factor, bias);
    if (std::isnan(scaled))
        return WordFit::notANumber;
    if (std::isinf(scaled))
        return scaled > 0 ? WordFit::tooHigh : WordFit::tooLow;
    return WordFitOf(TruncateToInt64(scaled));
}

WordFit RawFit(std::int64_t value)
{
    return WordFitOf(value);
}

bool ScaledFits(double value, double factor, double bias)
{
    return ScaledFit(value, factor, bias) == WordFit::fits;
}

bool RawFits(std::int64_t value)
{
    return RawFit(value) == WordFit::fits;
}

std::string ScaledProblem(const ValueName& name, double value, double factor, double bias)
{
    const std::string text = FormatShortest(value);
    switch (ScaledFit(value, factor, bias)) {
    case WordFit::fits:
        return {};
    case WordFit::tooHigh:
        return AboveText(name, text, FormatShortest(kHighestWord / factor));
    case WordFit::tooLow:
        return BelowText(name, text, FormatShortest(kLowestWord / factor));
    case WordFit::noValue:
        return NoValueText(name, text, NextLowerThanNoValue(factor, bias));
    case WordFit::notANumber:
        break;
    }
    return NotANumberText(name, text);
}

std::string RawProblem(const ValueName& name, std::int64_t value)
{
    const std::string text = FormatInteger(value);
    switch (RawFit(value)) {
    case WordFit::fits:
        return {};
    case WordFit::tooHigh:
        return AboveText(name, text, FormatInteger(kHighestWord));
    case WordFit::tooLow:
        return BelowText(name, text, FormatInteger(kLowestWord));
    case WordFit::noValue:
        return NoValueText(name, text, FormatInteger(kAbsentValue - 1));
    case WordFit::notANumber:
        break;
    }
    return NotANumberText(name, text);
}

std::string RangeProblem(const ValueName& name, double value, const std::string& lowest,
                         const std::string& highest)
{
    const std::string text = FormatShortest(value);
    if (std::isnan(value))
        return NotANumberText(name, text);
    if (value > 0)
        return AboveText(name, text, highest);
    return BelowText(name, text, lowest);
}
