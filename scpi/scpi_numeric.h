// The one rule for a numeric parameter, as IEEE 488.2 and SCPI-99 write it: a decimal number
// with an optional unit suffix ("50", "5.5E1", "50 HZ", "0.05KHZ"), or MINimum, MAXimum or
// DEFault for the command's own limits. Whether the value is in range is the command's
// business; this says only what number was meant.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scpi {

// What a command's numeric parameter may be.
struct NumericRange
{
    double m_fLowest = 0;
    double m_fHighest = 0;
    double m_fDefault = 0;
    // The unit a suffix may name, upper case ("HZ"), with any SI multiplier; empty: none allowed.
    std::string_view m_unit;
};

struct NumericValue
{
    std::optional<double> m_fValue; // in the unit itself (KHZ made HZ); empty: m_nError says why
    int m_nError = 0;
    std::string m_strDetail;
};

// The token as sent (a suffix may follow the number with or without white space between).
NumericValue ReadNumeric(std::string_view token, const NumericRange& range);

// MINimum, MAXimum or DEFault (any case): the range's limit it names; empty for anything else.
std::optional<double> NamedLimit(std::string_view token, const NumericRange& range);

// The shortest text that reads back as the same double ("60", "511.9921875").
std::string ShortestText(double fValue);

} // namespace scpi
