// How the blocks store numbers in 16-bit words. A real x is stored as the integer part,
// truncated toward zero, of (x + bias) x factor, or (x - bias) x factor when x is negative,
// as a two's-complement word, and read back by sign extension and division by the factor.
// Integers are stored as their low 16 bits.
#pragma once

#include <cstdint>
#include <string>

// Preset block: (x ± 0.005) x 100 (x 10 for the subcycle frequency); calibration block:
// (x ± 0.0005) x 1000.
constexpr double kPresetBias = 0.005;
constexpr double kCalibrationBias = 0.0005;

// Defined for every double: NaN stores 0, values beyond the 64-bit range saturate before
// their low 16 bits are kept.
std::uint16_t EncodeScaled(double value, double factor, double bias);
double DecodeScaled(std::uint16_t word, double factor);

// Whether the value reads back as itself (to the resolution of the factor): its scaled form
// is a finite number within -32768..32767 and is not -1, whose word 0xFFFF reads as "absent".
bool ScaledFits(double value, double factor, double bias);
bool RawFits(std::int64_t value);

// "<name> = <value> does not fit <where>", the value in its shortest exact form.
std::string DoesNotFit(const std::string& name, double value, const std::string& where);
std::string DoesNotFit(const std::string& name, std::int64_t value, const std::string& where);
