#include "scpi/scpi_numeric.h"

#include "scpi/scpi_errors.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace scpi {

namespace {

std::string Upper(std::string_view text)
{
    std::string strUpper(text);
    for (char& ch : strUpper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return strUpper;
}

bool IsDigit(char ch)
{
    return std::isdigit(static_cast<unsigned char>(ch)) != 0;
}

// The length of the decimal number the token starts with: [+|-] digits [. digits]
// [E [+|-] digits], at least one digit before the exponent; 0 when it starts with none. An "E"
// not followed by digits is left to the suffix ("5EX" is not five times ten to something).
std::size_t NumberLength(std::string_view token)
{
    std::size_t nPos = 0;
    const auto digits = [&] {
        const std::size_t nStart = nPos;
        while (nPos < token.size() && IsDigit(token[nPos]))
            ++nPos;
        return nPos - nStart;
    };
    if (nPos < token.size() && (token[nPos] == '+' || token[nPos] == '-'))
        ++nPos;
    std::size_t nMantissa = digits();
    if (nPos < token.size() && token[nPos] == '.') {
        ++nPos;
        nMantissa += digits();
    }
    if (nMantissa == 0)
        return 0;
    const std::size_t nMantissaEnd = nPos;
    if (nPos < token.size() && (token[nPos] == 'e' || token[nPos] == 'E')) {
        ++nPos;
        if (nPos < token.size() && (token[nPos] == '+' || token[nPos] == '-'))
            ++nPos;
        if (digits() == 0)
            return nMantissaEnd;
    }
    return nPos;
}

struct Multiplier
{
    std::string_view m_prefix;
    int m_nPowerOfTen;
};

// IEEE 488.2's suffix multipliers. "M" is milli; mega is "MA" (and, for hertz and ohms only,
// the "MHZ" and "MOHM" of everyday use, which the caller's unit check sees first).
constexpr std::array<Multiplier, 12> kMultipliers = {{{"EX", 18},
                                                      {"PE", 15},
                                                      {"T", 12},
                                                      {"G", 9},
                                                      {"MA", 6},
                                                      {"K", 3},
                                                      {"M", -3},
                                                      {"U", -6},
                                                      {"N", -9},
                                                      {"P", -12},
                                                      {"F", -15},
                                                      {"A", -18}}};

// The power of ten of a suffix for the unit; empty when the suffix does not name it.
std::optional<int> SuffixPower(const std::string& strSuffix, std::string_view unit)
{
    if (strSuffix == unit)
        return 0;
    if ((unit == "HZ" || unit == "OHM") && strSuffix.size() == unit.size() + 1 &&
        strSuffix.starts_with('M') && strSuffix.ends_with(unit))
        return 6;
    for (const Multiplier& multiplier : kMultipliers)
        if (strSuffix.size() == multiplier.m_prefix.size() + unit.size() &&
            strSuffix.starts_with(multiplier.m_prefix) && strSuffix.ends_with(unit))
            return multiplier.m_nPowerOfTen;
    return std::nullopt;
}

// The decimal number times ten to nPower, rounded once (0.05 KHZ is exactly 50 Hz): the power
// joins the number's own exponent before the text is read.
std::optional<double> DecimalValue(std::string_view number, int nPower)
{
    if (number.front() == '+')
        number.remove_prefix(1);
    const std::size_t nExponent = number.find_first_of("eE");
    long long nTotalPower = nPower;
    if (nExponent != std::string_view::npos) {
        std::string_view exponent = number.substr(nExponent + 1);
        if (exponent.front() == '+')
            exponent.remove_prefix(1);
        long long nOwn = 0;
        const auto result =
            std::from_chars(exponent.data(), exponent.data() + exponent.size(), nOwn);
        if (result.ec != std::errc())
            return std::nullopt;
        nTotalPower += nOwn;
        number = number.substr(0, nExponent);
    }
    const std::string strText = std::string(number) + "e" + std::to_string(nTotalPower);
    double fValue = 0;
    const auto result = std::from_chars(strText.data(), strText.data() + strText.size(), fValue);
    if (result.ec != std::errc() || !std::isfinite(fValue))
        return std::nullopt;
    return fValue;
}

} // namespace

std::optional<double> NamedLimit(std::string_view token, const NumericRange& range)
{
    const std::string strWord = Upper(token);
    if (strWord == "MIN" || strWord == "MINIMUM")
        return range.m_fLowest;
    if (strWord == "MAX" || strWord == "MAXIMUM")
        return range.m_fHighest;
    if (strWord == "DEF" || strWord == "DEFAULT")
        return range.m_fDefault;
    return std::nullopt;
}

namespace {

NumericValue Failure(int nError, std::string strDetail)
{
    return {std::nullopt, nError, std::move(strDetail)};
}

// Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "\"" + std::string(...).
std::string Quoted(std::string_view text)
{
    std::string strQuoted;
    strQuoted.reserve(text.size() + 2);
    strQuoted += '"';
    strQuoted.append(text);
    strQuoted += '"';
    return strQuoted;
}

} // namespace

NumericValue ReadNumeric(std::string_view token, const NumericRange& range)
{
    const std::string strQuoted = Quoted(token);
    if (const std::optional<double> fNamed = NamedLimit(token, range))
        return {fNamed, kNoError, {}};
    const std::size_t nLength = NumberLength(token);
    if (nLength == 0)
        return Failure(kDataTypeError, strQuoted + " is not a number");
    std::string_view suffix = token.substr(nLength);
    while (!suffix.empty() && (suffix.front() == ' ' || suffix.front() == '\t'))
        suffix.remove_prefix(1);
    const std::string strSuffix = Upper(suffix);
    for (const char ch : strSuffix)
        if (!std::isalpha(static_cast<unsigned char>(ch)))
            return Failure(kDataTypeError, strQuoted + " is not a number");
    std::optional<int> nPower = 0;
    if (!strSuffix.empty()) {
        if (range.m_unit.empty())
            return Failure(kSuffixNotAllowed, strQuoted + " takes no unit");
        nPower = SuffixPower(strSuffix, range.m_unit);
        if (!nPower)
            return Failure(kInvalidSuffix,
                           strQuoted + ": the unit is " + std::string(range.m_unit));
    }
    const std::optional<double> fValue = DecimalValue(token.substr(0, nLength), *nPower);
    if (!fValue)
        return Failure(kDataTypeError, strQuoted + " is not a number");
    return {fValue, kNoError, {}};
}

std::string ShortestText(double fValue)
{
    std::array<char, 32> szText{};
    const auto result = std::to_chars(szText.data(), szText.data() + szText.size(), fValue);
    return std::string(szText.data(), result.ptr);
}

} // namespace scpi
