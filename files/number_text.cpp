#include "files/number_text.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

// "%f" of the largest double has 309 integer digits; sign, point and six decimals fit too.
constexpr std::size_t kFixedTextCapacity = 330;

void AppendAscii(std::u16string& out, const char* pBegin, const char* pEnd)
{
    for (const char* p = pBegin; p != pEnd; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
}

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

} // namespace

void AppendFixed6(std::u16string& out, double fValue)
{
    char text[kFixedTextCapacity];
    const auto result =
        std::to_chars(text, text + sizeof text, fValue, std::chars_format::fixed, 6);
    AppendAscii(out, text, result.ptr);
}

void AppendDecimal(std::u16string& out, std::int64_t nValue)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, nValue);
    AppendAscii(out, text, result.ptr);
}

double ParseLenientDouble(std::u16string_view text)
{
    text.remove_prefix(SkipSpace(text, 0));
    const std::size_t nLength = DecimalNumberLength(text);
    if (nLength == 0)
        return 0.0;
    // from_chars takes no '+' and reads ASCII only; the number is ASCII by construction.
    std::string ascii;
    ascii.reserve(nLength);
    for (std::size_t i = (text[0] == u'+') ? 1 : 0; i < nLength; ++i)
        ascii.push_back(static_cast<char>(text[i]));
    double fValue = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), fValue);
    if (result.ec == std::errc::result_out_of_range) {
        const double fLimit = DecimalExponent(ascii) > 0 ? std::numeric_limits<double>::max() : 0.0;
        fValue = ascii[0] == '-' ? -fLimit : fLimit;
    }
    return fValue;
}

std::int32_t ParseLenientInt(std::u16string_view text)
{
    std::size_t nPos = SkipSpace(text, 0);
    bool bNegative = false;
    if (nPos < text.size() && (text[nPos] == u'+' || text[nPos] == u'-')) {
        bNegative = text[nPos] == u'-';
        ++nPos;
    }
    // Accumulate negatively so that the most negative value needs no special case.
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t nValue = 0;
    for (; nPos < text.size() && IsDigit(text[nPos]); ++nPos) {
        nValue = nValue * 10 - (text[nPos] - u'0');
        if (nValue < kMin - 1)
            nValue = kMin - 1; // already beyond either limit; keep it from growing
    }
    if (!bNegative)
        nValue = -nValue;
    if (nValue < kMin)
        return static_cast<std::int32_t>(kMin);
    if (nValue > kMax)
        return static_cast<std::int32_t>(kMax);
    return static_cast<std::int32_t>(nValue);
}
