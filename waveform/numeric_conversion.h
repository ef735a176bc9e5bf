// Guarded conversions from double. A plain cast of a double that is NaN or outside the target
// range is undefined behaviour, and the doubles here come from files, the clipboard and the
// generator, so every conversion of such a value goes through these.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Truncates toward zero. NaN gives 0; values beyond the 64-bit range saturate.
inline std::int64_t TruncateToInt64(double value)
{
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// The low 16 bits of an integer: what a 16-bit register or block word keeps of it.
inline std::uint16_t LowWord(std::int64_t value)
{
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu);
}

// A 16-bit word read as a two's-complement integer.
inline std::int32_t SignExtend(std::uint16_t word)
{
    return word >= 0x8000u ? static_cast<std::int32_t>(word) - 0x10000 : word;
}
