#include "setup/size_message.h"

#include "setup/code_page.h"

#include <algorithm>
#include <optional>

namespace {

// One conversion of a template that takes a single integer, e.g. "%-#08.3I64x".
struct Conversion
{
    bool bLeft = false;      // '-': pad on the right
    bool bPlus = false;      // '+': always show the sign of a signed value
    bool bSpace = false;     // ' ': a blank where a positive signed value has no sign
    bool bZero = false;      // '0': pad with zeros behind the sign and prefix
    bool bAlternate = false; // '#': octal begins with 0, hexadecimal with 0x
    std::size_t nWidth = 0;
    std::optional<std::size_t> nPrecision; // least number of digits
    int nBits = 32;                        // size of the argument the length modifier names
    bool bNarrowChar = false;              // "%hc": one byte of the code page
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

// Width and precision beyond the message's length change nothing that is shown.
std::size_t ReadCount(std::wstring_view text, std::size_t& pos)
{
    std::size_t nCount = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        nCount =
            std::min(nCount * 10 + static_cast<std::size_t>(text[pos] - L'0'), kSizeMessageChars);
    return nCount;
}

void ReadFlags(std::wstring_view text, std::size_t& pos, Conversion& conv)
{
    for (; pos < text.size(); ++pos) {
        switch (text[pos]) {
        case L'-':
            conv.bLeft = true;
            break;
        case L'+':
            conv.bPlus = true;
            break;
        case L' ':
            conv.bSpace = true;
            break;
        case L'0':
            conv.bZero = true;
            break;
        case L'#':
            conv.bAlternate = true;
            break;
        default:
            return;
        }
    }
}

// The length modifiers of the C library and of Windows' printf, longest first so
// that "I64" is not read as "I". "l" is 32 bits as on Windows, for which menu
// files are written, so a template shows the same on every system.
struct LengthModifier
{
    std::wstring_view text;
    int nBits;
};
constexpr LengthModifier kLengthModifiers[] = {
    {L"I64", 64}, {L"I32", 32}, {L"hh", 8}, {L"ll", 64}, {L"I", 64}, {L"h", 16},
    {L"l", 32},   {L"L", 64},   {L"q", 64}, {L"j", 64},  {L"z", 64}, {L"t", 64},
};

std::wstring_view ReadLengthModifier(std::wstring_view text, std::size_t& pos)
{
    for (const LengthModifier& modifier : kLengthModifiers) {
        if (text.substr(pos, modifier.text.size()) == modifier.text) {
            pos += modifier.text.size();
            return modifier.text;
        }
    }
    return {};
}

int ModifierBits(std::wstring_view modifier)
{
    for (const LengthModifier& entry : kLengthModifiers) {
        if (entry.text == modifier)
            return entry.nBits;
    }
    return 32; // no modifier: an int
}

// "%c" takes a character: no modifier, "l" or "w" a wide one, "h" a byte.
bool IsCharacterModifier(std::wstring_view modifier)
{
    return modifier.empty() || modifier == L"h" || modifier == L"l" || modifier == L"w";
}

// Parses the conversion that begins behind the '%' at `pos`; moves `pos` behind
// it. Nothing when it is not a conversion of one integer.
std::optional<Conversion> ParseConversion(std::wstring_view text, std::size_t& pos)
{
    Conversion conv;
    ReadFlags(text, pos, conv);
    conv.nWidth = ReadCount(text, pos);
    if (pos < text.size() && text[pos] == L'.') {
        ++pos;
        conv.nPrecision = ReadCount(text, pos);
    }
    const std::wstring_view modifier = (pos < text.size() && text[pos] == L'w')
                                           ? text.substr(pos++, 1)
                                           : ReadLengthModifier(text, pos);
    if (pos >= text.size())
        return std::nullopt;
    conv.chType = text[pos++];
    if (conv.chType == L'c') {
        if (!IsCharacterModifier(modifier))
            return std::nullopt;
        conv.bNarrowChar = modifier == L"h";
        return conv;
    }
    if (std::wstring_view(L"diuoxX").find(conv.chType) == std::wstring_view::npos ||
        modifier == L"w")
        return std::nullopt;
    conv.nBits = ModifierBits(modifier);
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

// The value as the argument type of the conversion holds it: cut to its size,
// then read as signed or unsigned.
std::uint64_t Magnitude(const Conversion& conv, std::int32_t nValue, bool& bNegative)
{
    const std::uint64_t nMask =
        conv.nBits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << conv.nBits) - 1;
    std::uint64_t nBits = static_cast<std::uint64_t>(static_cast<std::int64_t>(nValue)) & nMask;
    bNegative = false;
    const bool bSigned = conv.chType == L'd' || conv.chType == L'i';
    const std::uint64_t nSignBit = std::uint64_t{1} << (conv.nBits - 1);
    if (bSigned && (nBits & nSignBit) != 0) {
        bNegative = true;
        nBits = (~nBits + 1) & nMask;
    }
    return nBits;
}

std::wstring Digits(std::uint64_t nMagnitude, wchar_t chType)
{
    const unsigned nBase = chType == L'o' ? 8 : (chType == L'x' || chType == L'X') ? 16 : 10;
    const wchar_t* pszDigits = chType == L'X' ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring strDigits;
    do {
        strDigits.insert(strDigits.begin(), pszDigits[nMagnitude % nBase]);
        nMagnitude /= nBase;
    } while (nMagnitude != 0);
    return strDigits;
}

std::wstring Pad(const Conversion& conv, const std::wstring& strPrefix, std::wstring strBody)
{
    const std::size_t nLength = strPrefix.size() + strBody.size();
    const std::size_t nPad = conv.nWidth > nLength ? conv.nWidth - nLength : 0;
    if (conv.bLeft)
        return strPrefix + strBody + std::wstring(nPad, L' ');
    // A precision turns zero padding off, as in printf.
    if (conv.bZero && !conv.nPrecision.has_value() && conv.chType != L'c')
        return strPrefix + std::wstring(nPad, L'0') + strBody;
    return std::wstring(nPad, L' ') + strPrefix + strBody;
}

std::wstring FormatInteger(const Conversion& conv, std::int32_t nValue)
{
    bool bNegative = false;
    const std::uint64_t nMagnitude = Magnitude(conv, nValue, bNegative);
    std::wstring strDigits = Digits(nMagnitude, conv.chType);
    if (conv.nPrecision.has_value()) {
        if (*conv.nPrecision == 0 && nMagnitude == 0)
            strDigits.clear();
        else if (strDigits.size() < *conv.nPrecision)
            strDigits.insert(0, *conv.nPrecision - strDigits.size(), L'0');
    }
    std::wstring strPrefix;
    if (conv.chType == L'd' || conv.chType == L'i') {
        if (bNegative)
            strPrefix = L"-";
        else if (conv.bPlus)
            strPrefix = L"+";
        else if (conv.bSpace)
            strPrefix = L" ";
    } else if (conv.bAlternate && conv.chType == L'o') {
        if (strDigits.empty() || strDigits.front() != L'0')
            strDigits.insert(strDigits.begin(), L'0');
    } else if (conv.bAlternate && nMagnitude != 0 && conv.chType != L'u') {
        strPrefix = conv.chType == L'X' ? L"0X" : L"0x";
    }
    return Pad(conv, strPrefix, std::move(strDigits));
}

// The character whose code the value is: a byte of the menu files' code page for
// "%hc", else a UTF-16 code unit as Windows' wide printf takes it. A code that is
// no character on its own (a surrogate half) shows as U+FFFD; code 0 shows nothing.
std::wstring FormatCharacter(const Conversion& conv, std::int32_t nValue)
{
    std::wstring strChar;
    if (conv.bNarrowChar) {
        const char byte = static_cast<char>(nValue & 0xFF);
        if (byte != '\0')
            strChar = WidenFromCodePage(std::string_view(&byte, 1));
    } else {
        const auto code = static_cast<wchar_t>(nValue & 0xFFFF);
        if (code >= 0xD800 && code <= 0xDFFF)
            strChar = L"\uFFFD";
        else if (code != 0)
            strChar = std::wstring(1, code);
    }
    return Pad(conv, std::wstring(), std::move(strChar));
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
        if (const std::optional<Conversion>& conv = parsed->conversion) {
            strMessage += conv->chType == L'c' ? FormatCharacter(*conv, nAppSize)
                                               : FormatInteger(*conv, nAppSize);
        }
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
