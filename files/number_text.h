// Numbers as the definition and export files hold them: written with "%f" and "%d" and read
// back leniently, always with a decimal point whatever the process locale says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends the value as "%f" writes it in the C locale: fixed point, six decimals.
void AppendFixed6(std::u16string& out, double fValue);

// Appends the value as "%d" writes it.
void AppendDecimal(std::u16string& out, std::int64_t nValue);

// The leading decimal number of the text: white space, a sign, digits with an optional point
// and exponent. Text without one gives 0. Magnitudes beyond the double range saturate at the
// largest finite value; words such as "inf" or "nan" are no numbers, so a file never puts a
// non-finite value into a definition.
double ParseLenientDouble(std::u16string_view text);

// The leading integer of the text (white space, sign, digits); text without one gives 0 and
// values beyond 32 bits saturate.
std::int32_t ParseLenientInt(std::u16string_view text);
