#include "device/block_crc.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned crc = n << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1;
        table[n] = static_cast<std::uint16_t>(crc & 0xFFFFu);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

std::uint16_t Update(std::uint16_t crc, std::uint8_t byte)
{
    return static_cast<std::uint16_t>(((crc << 8) ^ kTable[((crc >> 8) ^ byte) & 0xFFu]) & 0xFFFFu);
}

} // namespace

std::uint16_t ByteCrc(const std::uint8_t* bytes, std::size_t count)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i)
        crc = Update(crc, bytes[i]);
    return crc;
}

std::uint16_t BlockCrc(const std::uint16_t* words, std::size_t count)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc = Update(crc, static_cast<std::uint8_t>(words[i] & 0xFFu));
        crc = Update(crc, static_cast<std::uint8_t>(words[i] >> 8));
    }
    return crc;
}

BlockDecodeResult CheckBlockCrc(const BlockBuffer& buffer, std::size_t count)
{
    BlockDecodeResult result;
    if (count >= buffer.size() || buffer[count] == kAbsentWord)
        return result;
    result.m_bCrcFailed = buffer[count] != BlockCrc(buffer.data(), count);
    return result;
}
