// The buffer of 16-bit words through which every block travels to and from the generator,
// and what a decoder reports about the block it read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t kBlockBufferWords = 16384;
// The erased state of the generator's storage: a word that carries no value.
constexpr std::uint16_t kAbsentWord = 0xFFFF;

using BlockBuffer = std::array<std::uint16_t, kBlockBufferWords>;

inline void FillAbsent(BlockBuffer& buffer)
{
    buffer.fill(kAbsentWord);
}

// The decoded values stay whatever the CRC says; counting mismatches and telling the operator
// is the business of whoever reads the block.
struct BlockDecodeResult
{
    bool m_bCrcFailed = false;
};
