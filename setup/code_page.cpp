#include "setup/code_page.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <climits>
#else
#include <cstdint>
#include <cwchar>
#endif

#ifdef _WIN32

std::wstring WidenFromCodePage(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int nBytes = static_cast<int>(bytes.size());
    const int nChars = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), nBytes, nullptr, 0);
    if (nChars <= 0)
        return {};
    std::wstring str(static_cast<std::size_t>(nChars), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), nBytes, str.data(), nChars);
    return str;
}

#else

namespace {

// glibc's UTF-8 decoder still takes the old 4- to 6-byte forms up to 0x7FFFFFFF;
// such a "character" is no Unicode character and would swallow its bytes.
bool IsUnicodeScalar(wchar_t ch)
{
    const auto code = static_cast<std::uint32_t>(ch);
    return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

} // namespace

std::wstring WidenFromCodePage(std::string_view bytes)
{
    std::wstring str;
    str.reserve(bytes.size());
    std::mbstate_t state{};
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        wchar_t ch = 0;
        const std::size_t nUsed = std::mbrtowc(&ch, bytes.data() + pos, bytes.size() - pos, &state);
        if (nUsed == static_cast<std::size_t>(-1) || nUsed == static_cast<std::size_t>(-2) ||
            !IsUnicodeScalar(ch)) {
            // Invalid or cut-off sequence: this byte stands for itself, and the
            // next byte starts afresh.
            ch = static_cast<wchar_t>(static_cast<unsigned char>(bytes[pos]));
            state = std::mbstate_t{};
            ++pos;
        } else {
            pos += nUsed == 0 ? 1 : nUsed; // 0: a NUL byte, kept as U+0000
        }
        str.push_back(ch);
    }
    return str;
}

#endif
