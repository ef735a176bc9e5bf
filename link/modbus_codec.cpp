#include "link/modbus_codec.h"

namespace modbus {

std::uint8_t Lrc(std::span<const std::uint8_t> bytes)
{
    std::uint8_t bySum = 0;
    for (std::uint8_t by : bytes)
        bySum = static_cast<std::uint8_t>(bySum + by);
    return static_cast<std::uint8_t>(-bySum);
}

std::uint8_t HexNibble(char ch)
{
    if (ch >= '0' && ch <= '9')
        return static_cast<std::uint8_t>(ch - '0');
    if (ch >= 'A' && ch <= 'F')
        return static_cast<std::uint8_t>(ch - 'A' + 10);
    if (ch >= 'a' && ch <= 'f')
        return static_cast<std::uint8_t>(ch - 'a' + 10);
    return 0;
}

bool IsHexDigit(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

void AppendHexByte(std::string& strOut, std::uint8_t by, bool bLowerCase)
{
    const char* szDigits = bLowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    strOut += szDigits[by >> 4];
    strOut += szDigits[by & 0x0F];
}

void AppendHexWord(std::string& strOut, std::uint16_t w, bool bLowerCase)
{
    AppendHexByte(strOut, static_cast<std::uint8_t>(w >> 8), bLowerCase);
    AppendHexByte(strOut, static_cast<std::uint8_t>(w & 0xFF), bLowerCase);
}

std::string EncodeFrame(std::span<const std::uint8_t> bytes, bool bLowerCase)
{
    std::string strFrame;
    strFrame.reserve(2 * bytes.size() + 5);
    strFrame += kFrameStart;
    for (std::uint8_t by : bytes)
        AppendHexByte(strFrame, by, bLowerCase);
    AppendHexByte(strFrame, Lrc(bytes), bLowerCase);
    strFrame += kCarriageReturn;
    strFrame += kLineFeed;
    return strFrame;
}

namespace {

void AppendWord(std::vector<std::uint8_t>& bytes, std::uint16_t w)
{
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    bytes.push_back(static_cast<std::uint8_t>(w));
}

} // namespace

std::vector<std::uint8_t> ReadRequest(std::uint8_t byAddress, std::uint16_t wStart,
                                      std::uint16_t wCount)
{
    std::vector<std::uint8_t> bytes = {byAddress, kReadHoldingRegisters};
    AppendWord(bytes, wStart);
    AppendWord(bytes, wCount);
    return bytes;
}

std::vector<std::uint8_t> WriteRequest(std::uint8_t byAddress, std::uint16_t wStart,
                                       std::span<const std::uint16_t> values)
{
    const auto wCount = static_cast<std::uint16_t>(values.size());
    std::vector<std::uint8_t> bytes = {byAddress, kWriteMultipleRegisters};
    bytes.reserve(7 + 2 * values.size());
    AppendWord(bytes, wStart);
    AppendWord(bytes, wCount);
    bytes.push_back(static_cast<std::uint8_t>(2 * wCount));
    for (std::uint16_t wValue : values)
        AppendWord(bytes, wValue);
    return bytes;
}

const char* ExceptionName(std::uint8_t byCode)
{
    switch (byCode) {
    case 1:
        return "illegal function";
    case 2:
        return "illegal data address";
    case 3:
        return "illegal data value";
    case 4:
        return "server device failure";
    case kExceptionAcknowledge:
        return "acknowledge";
    case kExceptionBusy:
        return "server device busy";
    case 8:
        return "memory parity error";
    case 10:
        return "gateway path unavailable";
    case 11:
        return "gateway target device failed to respond";
    default:
        return "unknown";
    }
}

std::optional<std::vector<std::uint8_t>> DecodeFrame(std::string_view frame)
{
    if (frame.size() < 8 || frame.front() != kFrameStart || !frame.ends_with(kLineFeed))
        return std::nullopt;
    // CR LF ends a frame; a lone LF is taken too, as a line that lost its CR still holds the
    // whole frame, which the LRC checks.
    const std::size_t nEnd = frame.ends_with("\r\n") ? 2 : 1;
    std::string_view hex = frame.substr(1, frame.size() - 1 - nEnd);
    if (hex.size() < 6)
        return std::nullopt;
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (!IsHexDigit(hex[i]) || !IsHexDigit(hex[i + 1]))
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(HexNibble(hex[i]) << 4 | HexNibble(hex[i + 1])));
    }
    std::uint8_t byLrc = bytes.back();
    bytes.pop_back();
    if (Lrc(bytes) != byLrc)
        return std::nullopt;
    return bytes;
}

std::string Printable(std::string_view text)
{
    std::string strOut;
    for (char ch : text) {
        if (ch == '\r') {
            strOut += "\\r";
        } else if (ch == '\n') {
            strOut += "\\n";
        } else if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E) {
            const char* szDigits = "0123456789ABCDEF";
            strOut += "\\x";
            strOut += szDigits[static_cast<unsigned char>(ch) >> 4];
            strOut += szDigits[static_cast<unsigned char>(ch) & 0x0F];
        } else {
            strOut += ch;
        }
    }
    return strOut;
}

} // namespace modbus
