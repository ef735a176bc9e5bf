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

// What a signed word holds once scaled.
constexpr std::int64_t kLowestWord = -32768;
constexpr std::int64_t kHighestWord = 32767;

// Defined for every double: NaN stores 0, values beyond the 64-bit range saturate before
// their low 16 bits are kept.
std::uint16_t EncodeScaled(double value, double factor, double bias);
double DecodeScaled(std::uint16_t word, double factor);

// Whether a value reads back as itself (to the resolution of the factor), and why not: its
// scaled form is a finite number within -32768..32767 and is not -1, whose word 0xFFFF reads
// as "absent".
enum class WordFit
{
    fits,
    tooHigh,
    tooLow,
    noValue,   // stored as 0xFFFF, which the generator reads as "no value"
    notANumber // NaN
};
WordFit ScaledFit(double value, double factor, double bias);
WordFit RawFit(std::int64_t value);
bool ScaledFits(double value, double factor, double bias);
bool RawFits(std::int64_t value);

// A value as the operator knows it: the control's own words ("Normal V1 Harmonic 3 phase") and
// the unit written after a number (" Hz", "°", " %", " counts").
struct ValueName
{
    std::string m_strName;
    std::string m_strUnit;
};

// Why a value that does not fit cannot be sent, and what the operator can do, e.g.
// "Frequency 400 Hz is above the highest the generator holds, 327.67 Hz." or "V1 Offset -1
// counts is stored as the word the generator reads as "no value", so it cannot be kept: use 0
// or -2 counts." Empty when it fits.
std::string ScaledProblem(const ValueName& name, double value, double factor, double bias);
std::string RawProblem(const ValueName& name, std::int64_t value);
// The same for a value the generator holds between two limits; the value as the operator typed
// it, the limits as given.
std::string RangeProblem(const ValueName& name, double value, const std::string& lowest,
                         const std::string& highest);
