#include "files/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

std::string Fixed6(double fValue)
{
    std::u16string out;
    AppendFixed6(out, fValue);
    return Narrow(out);
}

} // namespace

TEST(NumberText, WritesFixedPointWithSixDecimals)
{
    const struct
    {
        double fValue;
        const char* pszText;
    } cases[] = {
        {120.0, "120.000000"},
        {-30.5, "-30.500000"},
        {0.0, "0.000000"},
        {1.0 / 3.0, "0.333333"},
        {2.0 / 3.0, "0.666667"},
        {-0.0000004, "-0.000000"},
        {1e20, "100000000000000000000.000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fixed6(c.fValue), c.pszText);
    // The largest double is written in full, as "%f" writes it.
    const std::string max = Fixed6(std::numeric_limits<double>::max());
    EXPECT_EQ(max.size(), 309u + 7u);
    EXPECT_EQ(max.substr(0, 6), "179769");
}

TEST(NumberText, WritesIntegersAsDecimal)
{
    std::u16string out;
    AppendDecimal(out, -1);
    out.push_back(u' ');
    AppendDecimal(out, 65535);
    EXPECT_EQ(out, u"-1 65535");
}

TEST(NumberText, ReadsTheLeadingDecimalNumber)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    const struct
    {
        const char16_t* pszText;
        double fValue;
    } cases[] = {
        {u"120.000000", 120.0},
        {u"-30.500000", -30.5},
        {u" \t 12.5", 12.5},
        {u"+3", 3.0},
        {u"-.5", -0.5},
        {u"5.", 5.0},
        {u"12.5abc", 12.5},
        {u"1e3", 1000.0},
        {u"2.5E-1x", 0.25},
        {u"1e", 1.0},
        {u"1e+", 1.0},
        {u"7,5", 7.0}, // a decimal comma is no part of the number
        {u"", 0.0},
        {u"abc", 0.0},
        {u".", 0.0},
        {u"-", 0.0},
        {u"+-1", 0.0},
        {u"inf", 0.0},
        {u"nan", 0.0},
        {u"0x10", 0.0},
        {u"\u00B912", 0.0}, // superscript one is no digit
        {u"1e999", kMax},
        {u"-123456789e999999999999999", -kMax},
        {u"1e-999", 0.0},
        {u"0.000000000000000000000000001e-999", 0.0},
        {u"100000000000000000000000000000000000000000000000000000000000000000000", 1e68},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLenientDouble(c.pszText), c.fValue) << Narrow(std::u16string(c.pszText));
}

TEST(NumberText, ReadsTheLeadingIntegerSaturatingAt32Bits)
{
    const struct
    {
        const char16_t* pszText;
        std::int32_t nValue;
    } cases[] = {
        {u"1", 1},
        {u" +5", 5},
        {u"-1", -1},
        {u"3.7", 3},
        {u"1e3", 1},
        {u"65536", 65536},
        {u"x12", 0},
        {u"", 0},
        {u"-", 0},
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"-99999999999999999999999999", -2147483647 - 1},
        {u"99999999999999999999999999", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLenientInt(c.pszText), c.nValue) << Narrow(std::u16string(c.pszText));
}
