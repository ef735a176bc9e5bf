// Numbers as text, one rule for every place that shows or reads them: the edits and lists of
// the main program, quarvexctl's arguments and the definition, export and calibration files.
// Written as printf writes them in the C locale and read with "." as the decimal point,
// whatever the process locale says. Qt-free, so the files, the programs and the tests share it.
//
// White space is what the C locale's isspace counts (space, tab, line feed, vertical tab,
// form feed, carriage return); a no-break space or other Unicode space is no white space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "%0.<decimals>f": exactly rounded, an exact tie to even as printf rounds it (0.125 with two
// decimals is "0.12", 0.375 "0.38"). Non-finite values give "inf", "-inf" or "nan".
std::string FormatFixed(double fValue, int nDecimals);
// "%.<digits>g".
std::string FormatSignificant(double fValue, int nDigits);
// "%0.<decimals>f" when that text reads back as the same double, else the shortest text that
// does: a difference hidden beyond the last decimal still shows ("0.000000" against "1e-07").
std::string FormatFixedOrShortest(double fValue, int nDecimals);
// "%d".
std::string FormatInteger(std::int64_t nValue);
// The shortest text that reads back as the same double (512, 0.1, 1e+300), as an operator
// typed it; non-finite values as FormatFixed writes them.
std::string FormatShortest(double fValue);

// Appends the value as "%f" writes it in the C locale: fixed point, six decimals.
void AppendFixed6(std::u16string& out, double fValue);
// Appends the value as "%d" writes it.
void AppendDecimal(std::u16string& out, std::int64_t nValue);

// The leading decimal number of the text as strtod takes it: white space, a sign, digits with
// an optional point and an optional exponent; the rest is ignored ("1,5" gives 1, "7.5%" 7.5).
// Nothing when the text does not begin with one. Magnitudes beyond the double range saturate
// at the largest finite value, underflows give 0; words such as "inf" or "nan" and hexadecimal
// forms are no numbers, so no text ever yields a non-finite value.
std::optional<double> ParseLeadingDouble(std::u16string_view text);
// The same with 0 for text without a number.
double ParseLenientDouble(std::u16string_view text);

// The leading integer of the text (white space, sign, digits; "12.9" gives 12), saturated at
// the 32-bit range. Nothing when the text does not begin with one.
std::optional<std::int32_t> ParseLeadingInt(std::u16string_view text);
// The same with 0 for text without an integer.
std::int32_t ParseLenientInt(std::u16string_view text);

// The whole text, white space around it allowed, as one decimal integer within the 32-bit
// range; anything else gives nothing ("12abc", "1.5", "2147483648").
std::optional<std::int32_t> ParseWholeInt(std::u16string_view text);
// The whole text, white space around it allowed, as one finite decimal number (the leading
// number's form); anything else, or a magnitude beyond the double range, gives nothing.
std::optional<double> ParseWholeDouble(std::u16string_view text);
