// The units the harmonic lists show and take amplitudes in. The definition always keeps percent
// of full scale; an operator may think in percent of the channel's fundamental (a harmonic of
// 5 % of the fundamental) or in volts and amperes rms at the output (the generator's full scale
// is 55 V rms on the voltage channels and 1000 A rms on the current channels, times the gain of
// an amplifier behind the channel when there is one). Phases are degrees in every unit.
#pragma once

#include "waveform/waveform_definition.h"

#include <QString>

#include <array>
#include <optional>

enum class HarmonicUnit
{
    percentOfFullScale,   // as stored
    percentOfFundamental, // harmonics against their channel's fundamental; the fundamental as
                          // stored
    rms                   // V or A rms at the output, through full scale and the amplifier's gain
};

struct HarmonicUnits
{
    static constexpr double kFullScaleVolts = 55.0; // rms, at 100 % of full scale
    static constexpr double kFullScaleAmps = 1000.0;

    HarmonicUnit unit = HarmonicUnit::percentOfFullScale;
    std::array<double, kChannelCount> gain{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

    // What 100 % of full scale gives at the channel's output, in V or A rms.
    double FullScaleRms(int channel) const;
    // The stored amplitude (percent of full scale) as shown in this unit; none for a harmonic in
    // percent of a fundamental that is 0.
    std::optional<double> Shown(ConstHarmonicTable table, int channel, int row) const;
    // An amplitude entered in this unit as the percent of full scale to keep; none, with the
    // reason, when it cannot be kept (a fundamental of 0, beyond 100 % of full scale).
    std::optional<double> Stored(double shown, ConstHarmonicTable table, int channel, int row,
                                 QString& problem) const;
    // The amplitude's unit as a list shows it beside the number: "%", "% f", "V", "A".
    QString Suffix(int channel, int row) const;
    // Decimals of a shown amplitude.
    int Decimals() const;
    // "percent of full scale", "percent of the fundamental", "V and A rms".
    QString Name() const;

    // The settings keep the unit chosen and the gains (Units/Harmonics, Units/GainV1 ...).
    static HarmonicUnits FromSettings();
    void Save() const;
};
