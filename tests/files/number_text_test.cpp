// The one rule for numbers as text that the files, the main program and quarvexctl share:
// printf's C-locale writing, and the readers' leading-number and whole-text forms.
#include "files/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t ch : text)
        out += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : "<U+" + std::to_string(ch) + ">";
    return out;
}

TEST(NumberText, WritesAsPrintfInTheCLocale)
{
    const struct
    {
        double value;
        int decimals; // -1: "%.15g"
        const char* text;
    } cases[] = {
        // Exact binary ties round to even as printf rounds them; other values exactly.
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {12.25, 1, "12.2"},
        {12.75, 1, "12.8"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-2.5, 0, "-2"},
        {0.15, 1, "0.1"}, // 0.1499999... in binary
        {1.0005, 3, "1.000"},
        {12.3456, 2, "12.35"},
        {-0.4, 0, "-0"},
        {-327.68, 2, "-327.68"},
        {120.0, 6, "120.000000"},
        {2.0 / 3.0, 6, "0.666667"},
        {1e20, 6, "100000000000000000000.000000"},
        {kInf, 2, "inf"},
        {-kInf, 1, "-inf"},
        {std::nan(""), 3, "nan"},
        {60, -1, "60"},
        {59.94, -1, "59.94"},
        {1.0 / 3, -1, "0.333333333333333"},
        {1e20, -1, "1e+20"},
    };
    for (const auto& c : cases) {
        const std::string text =
            c.decimals < 0 ? FormatSignificant(c.value, 15) : FormatFixed(c.value, c.decimals);
        EXPECT_EQ(text, c.text) << c.value << " with " << c.decimals;
    }
    // The largest double in full, as "%f" writes it.
    std::u16string max;
    AppendFixed6(max, -kMax);
    EXPECT_EQ(max.size(), 1u + 309u + 7u);
    EXPECT_EQ(FormatInteger(-2147483648LL), "-2147483648");
    std::u16string integers;
    AppendDecimal(integers, 65535);
    EXPECT_EQ(integers, u"65535");
}

// Fixed decimals while they say the value exactly; otherwise the shortest exact text, so two
// values that differ beyond the last decimal never print the same.
TEST(NumberText, FixedOrShortestNeverHidesADifference)
{
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {120.0, 6, "120.000000"},
        {-327.68, 6, "-327.680000"},
        {0.5, 2, "0.50"},
        {1e-7, 6, "1e-07"},
        {0.1, 6, "0.100000"},
        {119.6, 6, "119.600000"},
        {2.0 / 3.0, 6, "0.6666666666666666"},
        {0.125, 3, "0.125"},
        {0.125, 2, "0.125"},
        {1e20, 0, "100000000000000000000"},
        {kInf, 6, "inf"},
        {std::nan(""), 6, "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixedOrShortest(c.value, c.decimals), c.text)
            << c.value << " with " << c.decimals;
}

// Every reader on the same texts: the leading number (lenient, as the edits and the definition
// files read) and the whole text (as quarvexctl's arguments and the calibration file read).
TEST(NumberText, ReadsTheLeadingNumberOrTheWholeText)
{
    using OptD = std::optional<double>;
    using OptI = std::optional<std::int32_t>;
    const OptD noD;
    const OptI noI;
    const struct
    {
        const char16_t* text;
        OptD leadingDouble;
        OptI leadingInt;
        OptD wholeDouble;
        OptI wholeInt;
    } cases[] = {
        {u"12", 12.0, 12, 12.0, 12},
        {u"120.000000", 120.0, 120, 120.0, noI},
        {u"12.9", 12.9, 12, 12.9, noI},
        {u"-30.5", -30.5, -30, -30.5, noI},
        {u"+3", 3.0, 3, 3.0, 3},
        {u"-.5", -0.5, noI, -0.5, noI},
        {u"5.", 5.0, 5, 5.0, noI},
        // Signs: one, before the digits.
        {u"--1", noD, noI, noD, noI},
        {u"+-1", noD, noI, noD, noI},
        {u" - 5", noD, noI, noD, noI},
        {u"-", noD, noI, noD, noI},
        {u"+", noD, noI, noD, noI},
        {u".", noD, noI, noD, noI},
        {u"", noD, noI, noD, noI},
        // White space is the C locale's: around the text, never inside or Unicode's own.
        {u" \t\r\n\v\f7 ", 7.0, 7, 7.0, 7},
        {u"\u00A05", noD, noI, noD, noI}, // no-break space
        {u"\u20035", noD, noI, noD, noI}, // em space
        {u"5\u00A0", 5.0, 5, noD, noI},
        {u"1 2", 1.0, 1, noD, noI},
        // Trailing text ends the leading number and refuses the whole text.
        {u"12.5abc", 12.5, 12, noD, noI},
        {u"7.5%", 7.5, 7, noD, noI},
        {u"1,5", 1.0, 1, noD, noI}, // a decimal comma is no part of the number
        {u"1.2.3", 1.2, 1, noD, noI},
        {u"\uFF11", noD, noI, noD, noI},   // a full-width one is no digit
        {u"\u00B912", noD, noI, noD, noI}, // nor a superscript one
        // Exponents count only with digits.
        {u"1e2", 100.0, 1, 100.0, noI},
        {u"2.5E-1x", 0.25, 2, noD, noI},
        {u"-0.125e+3", -125.0, 0, -125.0, noI},
        {u"1e", 1.0, 1, noD, noI},
        {u"1e+", 1.0, 1, noD, noI},
        {u"e5", noD, noI, noD, noI},
        // No words and no hexadecimal.
        {u"inf", noD, noI, noD, noI},
        {u"-infinity", noD, noI, noD, noI},
        {u"nan", noD, noI, noD, noI},
        {u"0x10", 0.0, 0, noD, noI},
        // Beyond the ranges: doubles saturate at the largest finite value (the whole-text
        // reader refuses them), underflows give 0; integers saturate at 32 bits.
        {u"1e999", kMax, 1, noD, noI},
        {u"-123456789e999999999999999", -kMax, -123456789, noD, noI},
        {u"1e99999999999999999999", kMax, 1, noD, noI},
        {u"1e-999", 0.0, 1, 0.0, noI},
        {u"0.000000000000000000000000001e-999", 0.0, 0, 0.0, noI},
        {u"2147483647", 2147483647.0, kIntMax, 2147483647.0, kIntMax},
        {u"2147483648", 2147483648.0, kIntMax, 2147483648.0, noI},
        {u"-2147483648", -2147483648.0, kIntMin, -2147483648.0, kIntMin},
        {u"-2147483649", -2147483649.0, kIntMin, -2147483649.0, noI},
        {u"99999999999999999999999999", 1e26, kIntMax, 1e26, noI},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(ParseLeadingDouble(c.text), c.leadingDouble);
        EXPECT_EQ(ParseLenientDouble(c.text), c.leadingDouble.value_or(0.0));
        EXPECT_EQ(ParseLeadingInt(c.text), c.leadingInt);
        EXPECT_EQ(ParseLenientInt(c.text), c.leadingInt.value_or(0));
        EXPECT_EQ(ParseWholeDouble(c.text), c.wholeDouble);
        EXPECT_EQ(ParseWholeInt(c.text), c.wholeInt);
    }
    // Four hundred nines: a magnitude far beyond the double range.
    EXPECT_EQ(ParseLenientDouble(std::u16string(400, u'9')), kMax);
}

} // namespace
