/*
 * Turns UTF-16LE strings read from the device registry into UTF-8 and copies bus-reported
 * descriptions onto adapter records by port name. DecodeDeviceString collects 16-bit units up to
 * the first zero unit, pairs surrogates into code points and encodes each through AppendUtf8;
 * ApplyBusDescriptions looks each record's port up in the device list with a case-insensitive
 * comparison.
 */
#include "link/port_devices.h"

#include <algorithm>

namespace {

// U+FFFD, the Unicode replacement character, stands in for unpaired surrogates and an odd trailing
// byte.
constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point in one to four bytes chosen by its range; e.g. U+00E9 (below 0x800) gives
// 0xC3 0xA9.
void AppendUtf8(std::string& strOut, char32_t ch)
{
    if (ch < 0x80) {
        strOut += static_cast<char>(ch);
    } else if (ch < 0x800) {
        strOut += static_cast<char>(0xC0 | ch >> 6);
        strOut += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        strOut += static_cast<char>(0xE0 | ch >> 12);
        strOut += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
        strOut += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        strOut += static_cast<char>(0xF0 | ch >> 18);
        strOut += static_cast<char>(0x80 | (ch >> 12 & 0x3F));
        strOut += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
        strOut += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// ASCII-only case folding: only a-z are raised, so "com7" equals "COM7" while other bytes must
// match exactly.
bool SamePortName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
               return upper(x) == upper(y);
           });
}

} // namespace

std::string DecodeDeviceString(const std::uint8_t* pData, std::size_t nBytes)
{
    std::vector<char32_t> arUnits;
    for (std::size_t i = 0; i + 1 < nBytes; i += 2) {
        // Little-endian: the low byte comes first, so bytes 0x43 0x00 give unit 0x0043.
        const char32_t unit = static_cast<char32_t>(pData[i] | pData[i + 1] << 8);
        if (unit == 0)
            break;
        arUnits.push_back(unit);
    }
    // The odd byte counts only when every full unit was read without meeting a NUL: 5 bytes with
    // no zero unit give 2 units, 5 / 2 == 2, so U+FFFD is appended; an earlier NUL drops the stray
    // byte with the rest.
    const bool bOddByte = nBytes % 2 != 0 && arUnits.size() == nBytes / 2;
    std::string strOut;
    for (std::size_t i = 0; i < arUnits.size(); ++i) {
        const char32_t unit = arUnits[i];
        if (IsHighSurrogate(unit) && i + 1 < arUnits.size() && IsLowSurrogate(arUnits[i + 1])) {
            // E.g. 0xD83D 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(strOut, 0x10000 + ((unit - 0xD800) << 10) + (arUnits[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(strOut, IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit);
        }
    }
    if (bOddByte)
        AppendUtf8(strOut, kReplacement);
    return strOut;
}

void ApplyBusDescriptions(std::vector<AdapterRecord>& arRecords,
                          const std::vector<PortDevice>& arDevices)
{
    for (AdapterRecord& record : arRecords) {
        // The first device with the same port name wins; a record without a port name never
        // matches, and an empty bus description leaves the record's own description.
        auto it = std::find_if(arDevices.begin(), arDevices.end(), [&](const PortDevice& device) {
            return !record.m_strPortName.empty() &&
                   SamePortName(device.m_strPortName, record.m_strPortName);
        });
        if (it != arDevices.end() && !it->m_strBusDescription.empty())
            record.m_strDescription = it->m_strBusDescription;
    }
}
