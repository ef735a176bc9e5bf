// One option of a menu file: what the option list shows, what Run starts and
// the requirements checked before it.
#pragma once

#include <cstdint>
#include <string>

struct AppType
{
    std::wstring m_strLanguage{};      // language whose option list shows this option
    std::wstring m_strAppName{};       // text in the option list
    std::wstring m_strAppDesc{};       // description; line breaks are CR LF
    std::wstring m_strAppPath{};       // program or document and its arguments, or a menu file
    std::wstring m_strMsgSize{};       // template of the low-space message, one integer conversion
    std::wstring m_strRunButtonText{}; // Run caption while selected; empty = the language's
    std::int32_t m_nAppSize = 0;       // free space needed, megabytes of 1,048,576 bytes
    std::wstring m_strMinOsMsg{};      // shown when the system is older than m_nMinOsVal
    std::int32_t m_nMinOsVal = 0;      // lowest system version, major * 100 + minor

    bool operator==(const AppType&) const = default;
};
