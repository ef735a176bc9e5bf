/*
 * Tests two lenient number readers: ReadLeadingDouble takes the leading decimal number as atof
 * does, giving 0 when there is none and keeping out-of-range values finite, while ReadWholeInteger
 * accepts only text that is wholly one int. Each test walks a table and tags any failure with its
 * input text.
 */
#include "app/lenient_number.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double kMax = std::numeric_limits<double>::max();

struct DoubleCase
{
    const char* text;
    double value;
};

TEST(ReadLeadingDouble, TakesTheLeadingNumberLikeAtof)
{
    // Hex, "nan" and "inf" read as 0, so only decimal forms count; "1e" and "1e+" stop before the
    // unfinished exponent and keep the 1.
    const DoubleCase cases[] = {
        {"1,5", 1.0},
        {"", 0.0},
        {"7.5%", 7.5},
        {"1e2", 100.0},
        {"  -3.25abc", -3.25},
        {"\t+.5", 0.5},
        {"5.", 5.0},
        {".", 0.0},
        {"-", 0.0},
        {"e5", 0.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"2E-1", 0.2},
        {"12.3456", 12.3456},
        {"0x10", 0.0},
        {"nan", 0.0},
        {"inf", 0.0},
        {"--1", 0.0},
        {"1.2.3", 1.2},
        {"-0.125e+3x", -125.0},
        {"\xEF\xBC\x91", 0.0}, // a full-width digit one is not a digit
    };
    for (const DoubleCase& c : cases)
        EXPECT_DOUBLE_EQ(ReadLeadingDouble(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ReadLeadingDouble, KeepsOutOfRangeValuesFinite)
{
    EXPECT_EQ(ReadLeadingDouble("1e999"), kMax);
    EXPECT_EQ(ReadLeadingDouble("-1e999"), -kMax);
    // Four hundred nines is about 1e400, past the double range, so it clamps like "1e999".
    EXPECT_EQ(ReadLeadingDouble(QString(400, '9')), kMax);
    EXPECT_EQ(ReadLeadingDouble("1e-999"), 0.0);
    EXPECT_EQ(ReadLeadingDouble("0.00000000000000000000001e-400"), 0.0);
    // An exponent too long for any integer type still clamps instead of wrapping.
    EXPECT_EQ(ReadLeadingDouble("1e99999999999999999999"), kMax);
    EXPECT_EQ(ReadLeadingDouble("1e-99999999999999999999"), 0.0);
}

TEST(ReadWholeInteger, AcceptsOnlyAWholeInteger)
{
    const struct
    {
        const char* text;
        // An empty optional means refused. "2147483648" is one past the int maximum and is
        // refused, while the int minimum is accepted.
        std::optional<int> value;
    } cases[] = {
        {"12", 12},
        {" -7 ", -7},
        {"+3", 3},
        {"0", 0},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"12abc", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"-", std::nullopt},
        {"2147483648", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadWholeInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

} // namespace
