// Modbus ASCII framing shared by the master and the virtual generator: ':' then every byte as
// two hexadecimal characters, the LRC as one more pair, then CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace modbus {

constexpr std::uint8_t kReadHoldingRegisters = 3;
constexpr std::uint8_t kWriteMultipleRegisters = 16;
constexpr std::uint8_t kExceptionFlag = 0x80;
// Exception codes that ask the master to try again later rather than refuse the request.
constexpr std::uint8_t kExceptionAcknowledge = 5;
constexpr std::uint8_t kExceptionBusy = 6;
constexpr char kFrameStart = ':';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

// Two's complement of the 8-bit sum of the bytes.
std::uint8_t Lrc(std::span<const std::uint8_t> bytes);
// '0'-'9', 'A'-'F', 'a'-'f' give their value; any other character 0 (callers check IsHexDigit
// first: a frame with such a character is refused by DecodeFrame, the one rule for replies).
std::uint8_t HexNibble(char ch);
bool IsHexDigit(char ch);
void AppendHexByte(std::string& strOut, std::uint8_t by, bool bLowerCase = false);
// Four digits, high byte first, as a register travels.
void AppendHexWord(std::string& strOut, std::uint16_t w, bool bLowerCase = false);
// The whole frame for address, function and data, LRC and CR LF included.
std::string EncodeFrame(std::span<const std::uint8_t> bytes, bool bLowerCase = false);
// The request (address, function, data) of a read of wCount registers from wStart.
std::vector<std::uint8_t> ReadRequest(std::uint8_t byAddress, std::uint16_t wStart,
                                      std::uint16_t wCount);
// The request of a write of values from wStart. The byte count is 8 bits wide: 128 registers
// carry a byte count of 0, which the generator accepts.
std::vector<std::uint8_t> WriteRequest(std::uint8_t byAddress, std::uint16_t wStart,
                                       std::span<const std::uint16_t> values);
// The name an exception code has in Modbus ("illegal data address"); "unknown" for a code
// Modbus does not define.
const char* ExceptionName(std::uint8_t byCode);
// Strict decoding of one frame from ':' to LF (CR LF, or a lone LF): hex pairs only (any other
// character refuses the frame), LRC checked. The one rule for every frame received, the
// master's replies and the virtual generator's requests. Returns address, function and data
// without the LRC, or nothing for a malformed frame.
std::optional<std::vector<std::uint8_t>> DecodeFrame(std::string_view frame);
// The frame's characters with CR and LF made visible, for traces and logs.
std::string Printable(std::string_view text);

} // namespace modbus
