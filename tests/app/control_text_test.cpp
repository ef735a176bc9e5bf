// How the main dialog's edits show numbers and read them back, whatever the system's locale.
#include "app/control_text.h"

#include "qstring_printer.h"
#include "support/decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ControlTextTest, ShowsAnglesInWholeDegreesAndTheFrequencyInFifteenDigits)
{
    // A locale with a decimal comma must not change what the edits show.
    const CDecimalCommaLocale comma;
    if (comma.Name() == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const struct
    {
        double angle;
        const char* text;
    } angles[] = {{120.4, "120"}, {120.6, "121"}, {-0.4, "-0"},
                  {2.5, "2"},     {3.5, "4"},     {-725, "-725"}};
    for (const auto& row : angles)
        EXPECT_EQ(FormatAngle(row.angle), row.text) << row.angle;
    const struct
    {
        double frequency;
        const char* text;
    } frequencies[] = {{60, "60"},
                       {59.94, "59.94"},
                       {1.0 / 3, "0.333333333333333"},
                       {1e20, "1e+20"},
                       {-0.5, "-0.5"}};
    for (const auto& row : frequencies)
        EXPECT_EQ(FormatFrequency(row.frequency), row.text) << row.frequency;
    EXPECT_EQ(FormatAngle(-1.7e308).size(), 1u + 309u) << "every digit, none cut";
    EXPECT_EQ(FormatCycles(-12), "-12");
    EXPECT_EQ(ReadAngle("12.5"), 12.5);
}

TEST(ControlTextTest, ReadsTheFrequencyOnlyWhenTheTextBeginsWithANumber)
{
    const struct
    {
        const char* text;
        std::optional<double> value;
    } rows[] = {{"50", 50},  {" 50Hz", 50}, {"-1.5e1x", -15}, {".5", 0.5}, {"+7.", 7},
                {"1,5", 1},  {"abc", {}},   {"", {}},         {"+", {}},   {".", {}},
                {"inf", {}}, {"nan", {}},   {" - 5", {}},     {"e5", {}}};
    for (const auto& row : rows)
        EXPECT_EQ(ReadFrequency(row.text), row.value) << row.text;
}

TEST(ControlTextTest, ReadsTheDurationAsALeadingIntegerWithinRange)
{
    const struct
    {
        const char* text;
        std::optional<int> value;
    } rows[] = {{"12", 12},
                {"12.9", 12},
                {" -3 cycles", -3},
                {"+4", 4},
                {"99999999999", INT_MAX},
                {"-99999999999", INT_MIN},
                {"-2147483648", INT_MIN},
                {"x1", {}},
                {"", {}},
                {".5", {}}};
    for (const auto& row : rows)
        EXPECT_EQ(ReadCycles(row.text), row.value) << row.text;
}

TEST(ControlTextTest, ReadsAnglesLeniently)
{
    EXPECT_EQ(ReadAngle("abc"), 0);
    EXPECT_EQ(ReadAngle("12,5"), 12);
    EXPECT_EQ(ReadAngle(" -30.25deg"), -30.25);
}

} // namespace
