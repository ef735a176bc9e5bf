#include "files/number_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace {

// "%f" of the largest double has 309 integer digits; sign, point and the decimals fit too.
constexpr int kMaxDecimals = 60;
constexpr std::size_t kTextCapacity = 400;

bool IsSpace(char16_t ch)
{
    return ch == u' ' || ch == u'\t' || ch == u'\v' || ch == u'\f' || ch == u'\r' || ch == u'\n';
}

bool IsDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

std::size_t SkipSpace(std::u16string_view text, std::size_t nPos)
{
    while (nPos < text.size() && IsSpace(text[nPos]))
        ++nPos;
    return nPos;
}

std::size_t SkipDigits(std::u16string_view text, std::size_t nPos)
{
    while (nPos < text.size() && IsDigit(text[nPos]))
        ++nPos;
    return nPos;
}

// Length of the decimal number at the start of the text (sign included), 0 when there is none.
std::size_t DecimalNumberLength(std::u16string_view text)
{
    std::size_t nPos = 0;
    if (nPos < text.size() && (text[nPos] == u'+' || text[nPos] == u'-'))
        ++nPos;
    const std::size_t nIntStart = nPos;
    nPos = SkipDigits(text, nPos);
    bool bHasDigits = nPos > nIntStart;
    if (nPos < text.size() && text[nPos] == u'.') {
        const std::size_t nFracStart = nPos + 1;
        const std::size_t nFracEnd = SkipDigits(text, nFracStart);
        if (bHasDigits || nFracEnd > nFracStart) {
            bHasDigits = true;
            nPos = nFracEnd;
        }
    }
    if (!bHasDigits)
        return 0;
    // An exponent counts only when digits follow it, as strtod takes it.
    if (nPos < text.size() && (text[nPos] == u'e' || text[nPos] == u'E')) {
        std::size_t nExp = nPos + 1;
        if (nExp < text.size() && (text[nExp] == u'+' || text[nExp] == u'-'))
            ++nExp;
        const std::size_t nExpEnd = SkipDigits(text, nExp);
        if (nExpEnd > nExp)
            nPos = nExpEnd;
    }
    return nPos;
}

// The power of ten of the first significant digit of a decimal number ("0.05" gives -2,
// "12e3" gives 4), saturated far beyond the double range. Only its sign is used: it tells an
// overflow from an underflow.
long long DecimalExponent(std::string_view number)
{
    constexpr long long kFar = 1'000'000'000;
    std::size_t nPos = (number[0] == '-') ? 1 : 0;
    long long nExponent = -1;
    bool bSignificant = false;
    for (; nPos < number.size() && number[nPos] >= '0' && number[nPos] <= '9'; ++nPos) {
        bSignificant = bSignificant || number[nPos] != '0';
        if (bSignificant && nExponent < kFar)
            ++nExponent;
    }
    if (nPos < number.size() && number[nPos] == '.') {
        if (!bSignificant)
            nExponent = 0;
        for (++nPos; nPos < number.size() && number[nPos] >= '0' && number[nPos] <= '9'; ++nPos) {
            if (bSignificant)
                continue;
            bSignificant = number[nPos] != '0';
            if (nExponent > -kFar)
                --nExponent;
        }
    }
    long long nExplicit = 0;
    if (nPos < number.size() && (number[nPos] == 'e' || number[nPos] == 'E')) {
        ++nPos;
        const bool bNegative = nPos < number.size() && number[nPos] == '-';
        if (nPos < number.size() && (number[nPos] == '-' || number[nPos] == '+'))
            ++nPos;
        for (; nPos < number.size() && nExplicit < kFar; ++nPos)
            nExplicit = nExplicit * 10 + (number[nPos] - '0');
        if (bNegative)
            nExplicit = -nExplicit;
    }
    return nExponent + nExplicit;
}

// Where the white space at the end of the text begins.
std::size_t TrimmedEnd(std::u16string_view text)
{
    std::size_t nEnd = text.size();
    while (nEnd > 0 && IsSpace(text[nEnd - 1]))
        --nEnd;
    return nEnd;
}

// The decimal number of nLength characters at the start of text (DecimalNumberLength), with
// magnitudes beyond the double range saturated; bBeyondRange tells when that happened.
double ConvertDecimal(std::u16string_view text, std::size_t nLength, bool& bBeyondRange)
{
    // from_chars takes no '+' and reads ASCII only; the number is ASCII by construction.
    std::string ascii;
    ascii.reserve(nLength);
    for (std::size_t i = (text[0] == u'+') ? 1 : 0; i < nLength; ++i)
        ascii.push_back(static_cast<char>(text[i]));
    double fValue = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), fValue);
    bBeyondRange = false;
    if (result.ec == std::errc::result_out_of_range) {
        bBeyondRange = DecimalExponent(ascii) > 0;
        const double fLimit = bBeyondRange ? std::numeric_limits<double>::max() : 0.0;
        fValue = ascii[0] == '-' ? -fLimit : fLimit;
    }
    return fValue;
}

// Length of the integer (sign and digits) at the start of the text, 0 when there is none.
std::size_t IntegerLength(std::u16string_view text)
{
    const std::size_t nDigits = (!text.empty() && (text[0] == u'+' || text[0] == u'-')) ? 1 : 0;
    const std::size_t nEnd = SkipDigits(text, nDigits);
    return nEnd > nDigits ? nEnd : 0;
}

constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

// The integer of nLength characters at the start of text (IntegerLength); a value beyond the
// 32-bit range stops growing just beyond it, so long runs of digits cannot overflow.
std::int64_t ConvertInteger(std::u16string_view text, std::size_t nLength)
{
    const bool bNegative = text[0] == u'-';
    const std::size_t nFirst = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    // Accumulate negatively so that the most negative value needs no special case.
    std::int64_t nValue = 0;
    for (std::size_t nPos = nFirst; nPos < nLength; ++nPos)
        nValue = std::max(nValue * 10 - (text[nPos] - u'0'), kIntMin - 1);
    return bNegative ? nValue : -nValue;
}

// The text without the white space around it.
std::u16string_view Trimmed(std::u16string_view text)
{
    text = text.substr(0, TrimmedEnd(text));
    text.remove_prefix(SkipSpace(text, 0));
    return text;
}

std::string ToChars(double fValue, std::chars_format format, int nPrecision)
{
    char text[kTextCapacity];
    const auto result = std::to_chars(text, text + sizeof text, fValue, format, nPrecision);
    return std::string(text, result.ptr);
}

void AppendAscii(std::u16string& out, const std::string& text)
{
    for (char ch : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(ch)));
}

} // namespace

std::string FormatFixed(double fValue, int nDecimals)
{
    return ToChars(fValue, std::chars_format::fixed, std::clamp(nDecimals, 0, kMaxDecimals));
}

std::string FormatSignificant(double fValue, int nDigits)
{
    return ToChars(fValue, std::chars_format::general, std::clamp(nDigits, 0, kMaxDecimals));
}

std::string FormatShortest(double fValue)
{
    char text[kTextCapacity];
    const auto result = std::to_chars(text, text + sizeof text, fValue);
    return std::string(text, result.ptr);
}

std::string FormatFixedOrShortest(double fValue, int nDecimals)
{
    std::string text = FormatFixed(fValue, nDecimals);
    double fRead = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), fRead);
    return fRead == fValue ? text : FormatShortest(fValue);
}

std::string FormatInteger(std::int64_t nValue)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, nValue);
    return std::string(text, result.ptr);
}

void AppendFixed6(std::u16string& out, double fValue)
{
    AppendAscii(out, FormatFixed(fValue, 6));
}

void AppendDecimal(std::u16string& out, std::int64_t nValue)
{
    AppendAscii(out, FormatInteger(nValue));
}

std::optional<double> ParseLeadingDouble(std::u16string_view text)
{
    text.remove_prefix(SkipSpace(text, 0));
    const std::size_t nLength = DecimalNumberLength(text);
    if (nLength == 0)
        return std::nullopt;
    bool bBeyondRange = false;
    return ConvertDecimal(text, nLength, bBeyondRange);
}

double ParseLenientDouble(std::u16string_view text)
{
    return ParseLeadingDouble(text).value_or(0.0);
}

std::optional<std::int32_t> ParseLeadingInt(std::u16string_view text)
{
    text.remove_prefix(SkipSpace(text, 0));
    const std::size_t nLength = IntegerLength(text);
    if (nLength == 0)
        return std::nullopt;
    return static_cast<std::int32_t>(std::clamp(ConvertInteger(text, nLength), kIntMin, kIntMax));
}

std::int32_t ParseLenientInt(std::u16string_view text)
{
    return ParseLeadingInt(text).value_or(0);
}

std::optional<std::int32_t> ParseWholeInt(std::u16string_view text)
{
    text = Trimmed(text);
    const std::size_t nLength = IntegerLength(text);
    if (nLength == 0 || nLength != text.size())
        return std::nullopt;
    const std::int64_t nValue = ConvertInteger(text, nLength);
    if (nValue < kIntMin || nValue > kIntMax)
        return std::nullopt;
    return static_cast<std::int32_t>(nValue);
}

std::optional<double> ParseWholeDouble(std::u16string_view text)
{
    text = Trimmed(text);
    const std::size_t nLength = DecimalNumberLength(text);
    if (nLength == 0 || nLength != text.size())
        return std::nullopt;
    bool bBeyondRange = false;
    const double fValue = ConvertDecimal(text, nLength, bBeyondRange);
    if (bBeyondRange)
        return std::nullopt;
    return fValue;
}
