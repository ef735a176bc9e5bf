#include "app/default_calibration.h"

#include <array>

namespace {

// Slots 0 ... 49; slots 50 ... 63 take the factor 1.000.
constexpr std::array<double, kShownSlotCount> kVoltageFactor{
    1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.038, 1.067, 1.098, 1.128, 1.163, 1.200, 1.229,
    1.276, 1.322, 1.364, 1.402, 1.456, 1.490, 1.538, 1.604, 1.648, 1.705, 1.765, 1.850, 1.860,
    1.950, 2.000, 2.050, 2.100, 2.150, 2.200, 2.300, 2.400, 2.500, 2.600, 2.700, 2.750, 2.800,
    2.850, 2.900, 2.950, 3.000, 3.050, 3.100, 3.150, 3.200, 3.250, 3.300, 3.500};

constexpr std::array<double, kShownSlotCount> kCurrentFactor{
    1.013, 1.190, 1.435, 1.705, 2.013,  2.325,  2.631,  2.970,  3.333,  3.658,  4.000, 4.349, 4.500,
    4.700, 5.000, 5.200, 5.500, 5.800,  5.900,  6.100,  6.200,  6.400,  6.600,  6.800, 7.000, 7.100,
    7.200, 7.300, 7.400, 7.500, 7.600,  7.800,  7.900,  8.000,  8.300,  8.500,  8.700, 8.900, 9.100,
    9.300, 9.500, 9.700, 9.800, 10.000, 10.200, 10.400, 10.600, 10.800, 11.000, 11.200};

// Degrees; slots 50 ... 63 take -14.
constexpr std::array<double, kShownSlotCount> kCurrentCorrection{
    -32, -26, -26, -20, -20, -20, -19, -18, -18, -17, -16, -16, -16, -16, -16, -16, -15,
    -15, -15, -15, -15, -15, -15, -14, -14, -14, -14, -14, -14, -14, -14, -14, -14, -14,
    -14, -14, -14, -14, -14, -14, -14, -14, -14, -14, -14, -14, -14, -14, -14, -14};

constexpr double kVoltageCorrection = -12.0;     // degrees, every slot but the fundamental
constexpr double kCurrentCorrectionHigh = -14.0; // degrees, slots 50 ... 63

bool IsVoltage(int channel)
{
    return channel <= chVN;
}

double Factor(int channel, int slot)
{
    if (slot >= kShownSlotCount)
        return 1.0;
    return IsVoltage(channel) ? kVoltageFactor[slot] : kCurrentFactor[slot];
}

double Correction(int channel, int slot)
{
    if (IsVoltage(channel))
        return slot == 0 ? 0.0 : kVoltageCorrection;
    return slot >= kShownSlotCount ? kCurrentCorrectionHigh : kCurrentCorrection[slot];
}

} // namespace

void SetDefaultCalibration(CalibrationTable& cal)
{
    for (int c = 0; c < kChannelCount; ++c) {
        cal.m_nOffset[c] = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            cal.m_fAmplitude[c][slot] = Factor(c, slot);
            cal.m_fPhase[c][slot] = Correction(c, slot);
        }
    }
}
