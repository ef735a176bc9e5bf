// The generator's own calibration: per-channel offsets and per-harmonic amplitude and
// phase corrections. It enters only the samples sent to the generator, never the drawn points.
#pragma once

#include "waveform/waveform_definition.h"

#include <array>
#include <cstdint>

struct CalibrationTable
{
    CalibrationTable() { SetNeutral(); }

    std::array<std::int32_t, kChannelCount> m_nOffset{}; // sample counts
    HarmonicArray m_fAmplitude{};                        // factor, unity 1.0
    HarmonicArray m_fPhase{};                            // degrees

    // Offsets 0, factors 1.0, corrections 0.0.
    void SetNeutral();

    bool operator==(const CalibrationTable&) const = default;
};
