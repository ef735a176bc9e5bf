#include "plans/wire_time.h"

#include "device/register_map.h"
#include "link/modbus_codec.h"

#include <vector>

namespace {

std::int64_t FrameLength(const std::vector<std::uint8_t>& bytes)
{
    return static_cast<std::int64_t>(modbus::EncodeFrame(bytes).size());
}

// A write's reply echoes address, function, start and count: the request's first six bytes.
std::int64_t WriteCharacters(int nWords)
{
    const std::vector<std::uint16_t> values(static_cast<std::size_t>(nWords), 0);
    const std::vector<std::uint8_t> request = modbus::WriteRequest(kDeviceAddress, 0, values);
    const std::vector<std::uint8_t> reply(request.begin(), request.begin() + 6);
    return FrameLength(request) + FrameLength(reply);
}

// A read's reply: address, function, byte count, the words.
std::int64_t ReadCharacters(int nWords)
{
    const std::vector<std::uint8_t> reply(3 + 2 * static_cast<std::size_t>(nWords), 0);
    return FrameLength(modbus::ReadRequest(kDeviceAddress, 0, static_cast<std::uint16_t>(nWords))) +
           FrameLength(reply);
}

// The page register, then the page itself.
std::int64_t PagesWritten(int nPages)
{
    return nPages * (RegisterWriteCharacters() + WriteCharacters(kPageWords));
}

std::int64_t PagesRead(int nPages)
{
    return nPages * (RegisterWriteCharacters() + ReadCharacters(kPageWords));
}

} // namespace

std::int64_t RegisterWriteCharacters()
{
    return WriteCharacters(1);
}

std::int64_t PresetWriteCharacters(int nPreset)
{
    // Transfer mode, area, frequency; the samples; select, block area; the block; transfer mode.
    return 6 * RegisterWriteCharacters() + PagesWritten(SamplePageCount(nPreset)) +
           PagesWritten(kPresetBlockPages);
}

std::int64_t PresetReadBackCharacters(int nPreset)
{
    // Transfer mode, select; the block; the samples; transfer mode.
    return 3 * RegisterWriteCharacters() + PagesRead(kPresetBlockPages) +
           PagesRead(SamplePageCount(nPreset));
}

std::int64_t CalibrationReadCharacters()
{
    return PagesRead(kCalibrationBlockPages); // no transfer mode around it
}

std::int64_t FirmwareVersionReadCharacters()
{
    return ReadCharacters(kIdentityRegisterCount);
}

double WireSeconds(std::int64_t nCharacters)
{
    return static_cast<double>(nCharacters) * kWireBitsPerCharacter / kWireBaudRate;
}
