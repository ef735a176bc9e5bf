// The checksum that ends every stored block: CRC-16/XMODEM (polynomial 0x1021, initial value
// 0, no reflection, no final XOR) over the block's words, each word low byte first.
#pragma once

#include "device/block_buffer.h"

#include <cstddef>
#include <cstdint>

std::uint16_t ByteCrc(const std::uint8_t* bytes, std::size_t count);
std::uint16_t BlockCrc(const std::uint16_t* words, std::size_t count);

// Compares word `count` of the buffer with the CRC of the words before it. A CRC word of
// 0xFFFF means the block carries no CRC: nothing is checked and nothing fails.
BlockDecodeResult CheckBlockCrc(const BlockBuffer& buffer, std::size_t count);
