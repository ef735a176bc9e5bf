#include "setup/size_message.h"

#include <optional>

namespace {

// One integer conversion of a template, e.g. "%-+08d".
struct Conversion
{
    bool bLeft = false;  // '-': pad on the right
    bool bPlus = false;  // '+': always show the sign of a signed value
    bool bSpace = false; // ' ': a blank where a positive signed value has no sign
    bool bZero = false;  // '0': pad with zeros behind the sign
    std::size_t nWidth = 0;
    wchar_t chType = L'd';
};

// A template cut into literal text and at most one conversion.
struct ParsedTemplate
{
    std::wstring strBefore;
    std::optional<Conversion> conversion;
    std::wstring strAfter;
};

bool IsDigit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

// Parses the conversion that begins behind the '%' at `pos`; moves `pos` behind it.
std::optional<Conversion> ParseConversion(std::wstring_view text, std::size_t& pos)
{
    Conversion conv;
    for (; pos < text.size(); ++pos) {
        const wchar_t ch = text[pos];
        if (ch == L'-')
            conv.bLeft = true;
        else if (ch == L'+')
            conv.bPlus = true;
        else if (ch == L' ')
            conv.bSpace = true;
        else if (ch == L'0')
            conv.bZero = true;
        else
            break;
    }
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        conv.nWidth = conv.nWidth * 10 + static_cast<std::size_t>(text[pos] - L'0');
        if (conv.nWidth > kSizeMessageChars)
            conv.nWidth = kSizeMessageChars; // a wider field is cut off anyway
    }
    if (pos >= text.size())
        return std::nullopt;
    const wchar_t chType = text[pos++];
    if (chType != L'd' && chType != L'i' && chType != L'u')
        return std::nullopt;
    conv.chType = chType;
    return conv;
}

std::optional<ParsedTemplate> ParseTemplate(std::wstring_view text)
{
    ParsedTemplate parsed;
    std::wstring* pLiteral = &parsed.strBefore;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const wchar_t ch = text[pos++];
        if (ch != L'%') {
            pLiteral->push_back(ch);
            continue;
        }
        if (pos < text.size() && text[pos] == L'%') {
            pLiteral->push_back(L'%');
            ++pos;
            continue;
        }
        if (parsed.conversion.has_value())
            return std::nullopt;
        parsed.conversion = ParseConversion(text, pos);
        if (!parsed.conversion.has_value())
            return std::nullopt;
        pLiteral = &parsed.strAfter;
    }
    return parsed;
}

std::wstring FormatInteger(const Conversion& conv, std::int32_t nValue)
{
    std::wstring strSign;
    std::uint32_t nMagnitude = static_cast<std::uint32_t>(nValue);
    if (conv.chType != L'u') {
        if (nValue < 0) {
            strSign = L"-";
            nMagnitude = 0u - nMagnitude;
        } else if (conv.bPlus) {
            strSign = L"+";
        } else if (conv.bSpace) {
            strSign = L" ";
        }
    }
    std::wstring strDigits = std::to_wstring(nMagnitude);
    const std::size_t nLength = strSign.size() + strDigits.size();
    const std::size_t nPad = conv.nWidth > nLength ? conv.nWidth - nLength : 0;
    if (conv.bLeft)
        return strSign + strDigits + std::wstring(nPad, L' ');
    if (conv.bZero)
        return strSign + std::wstring(nPad, L'0') + strDigits;
    return std::wstring(nPad, L' ') + strSign + strDigits;
}

} // namespace

std::wstring FormatSizeMessage(std::wstring_view strTemplate, std::int32_t nAppSize)
{
    const std::optional<ParsedTemplate> parsed = ParseTemplate(strTemplate);
    std::wstring strMessage;
    if (!parsed.has_value()) {
        strMessage = strTemplate;
    } else {
        strMessage = parsed->strBefore;
        if (parsed->conversion.has_value())
            strMessage += FormatInteger(*parsed->conversion, nAppSize);
        strMessage += parsed->strAfter;
    }
    if (strMessage.size() > kSizeMessageChars) {
        strMessage.resize(kSizeMessageChars);
        // Where wide characters are UTF-16, do not leave half of a surrogate pair.
        if (sizeof(wchar_t) == 2 && strMessage.back() >= 0xD800 && strMessage.back() <= 0xDBFF)
            strMessage.pop_back();
    }
    return strMessage;
}
