// The readings a meter under test should show for what the generator really plays: per
// channel dc, rms, peak, crest factor, harmonics and THD, per phase active and apparent power
// and power factor, for each cycle the synthesis produces. Readings are taken from the
// uncalibrated samples (what the graphs draw), converted to volts and amperes; the clip count
// comes from the calibrated samples, which are what the generator receives.
#pragma once

#include "waveform/calibration_table.h"
#include "waveform/sample_angle.h"
#include "waveform/waveform_definition.h"
#include "waveform/waveform_synthesizer.h"

#include <array>
#include <optional>
#include <vector>

constexpr int kMeasuredHarmonics = 63; // harmonic 64 lies at half the sample rate
constexpr int kPhaseCount = 3;

using CycleValues = std::array<double, kSamplesPerCycle>;
using CycleSamples = std::array<CycleValues, kChannelCount>;

// Full-scale rms: 55 V for V1 V2 V3 VN, 1000 A for I1 I2 I3 IN.
double FullScale(int channel);
// "V" or "A".
const char* ChannelUnit(int channel);
// Volts or amperes of a sample value: a 100 percent sine at level 100 has full-scale rms.
double PhysicalValue(double sample, int channel);

struct HarmonicReading
{
    int m_nNumber = 0;
    double m_fRms = 0.0;
    std::optional<double> m_fPhase; // degrees of this harmonic, a delay positive; none when tiny
};

// Whether a harmonic stands above the noise that whole sample counts leave in every harmonic
// (a few millionths of full scale): 0.01 percent of full scale or more, that is at least
// about three counts of amplitude. Lists for people show only these; the readings keep all.
bool StandsAboveSampleNoise(const HarmonicReading& harmonic, int channel);

struct ChannelReading
{
    int m_nChannel = 0;
    double m_fDc = 0.0;
    double m_fRms = 0.0;
    double m_fPeak = 0.0;
    std::optional<double> m_fCrest; // none when the rms is 0
    std::optional<double> m_fThd;   // percent of the fundamental; none when it is tiny
    int m_nClipped = 0;
    std::array<HarmonicReading, kMeasuredHarmonics> m_arHarmonics{};
};

struct PhaseReading
{
    int m_nPhase = 0;                     // 1, 2, 3: Vp with Ip
    double m_fPower = 0.0;                // W
    double m_fApparentPower = 0.0;        // VA
    std::optional<double> m_fPowerFactor; // none when the apparent power is 0
};

struct CycleReading
{
    const char* m_strName = "";
    CycleSamples m_arSamples{}; // the sample values (32000 the zero line), as the graphs draw
    CycleSamples m_arValues{};  // volts or amperes of each channel at each instant
    std::array<ChannelReading, kChannelCount> m_arChannels{};
    std::array<PhaseReading, kPhaseCount> m_arPhases{};
    double m_fTotalPower = 0.0; // W, the sum of the three phases
};

struct WaveformMeasurement
{
    int m_nPreset = -1;
    double m_fFrequency = 0.0; // Hz, the fundamental the cycles were built for
    std::vector<CycleReading> m_arCycles;

    // Channels with clipped samples in any cycle, in channel order.
    std::vector<int> ClippedChannels() const;
};

// One channel's readings from its values in volts or amperes.
ChannelReading MeasureChannel(int channel, const CycleValues& values, int clipped);
// Phase p (1..3) from the values of Vp and Ip.
PhaseReading MeasurePhase(int phase, const CycleValues& voltage, const CycleValues& current);
// Every reading of one cycle from the sample values of the eight channels.
CycleReading MeasureCycle(const char* name, const CycleSamples& samples,
                          const std::array<int, kChannelCount>& clipped);

// Runs the synthesis of a definition for all eight channels and measures its cycles:
// "normal" and "transient", or for preset 7 "normal", "first-decaying" and "steady".
// Keeps its own synthesizer, so the owner's show flags and views are left alone.
class CWaveformMeter
{
public:
    WaveformMeasurement Measure(const WaveformDefinition& def, const CalibrationTable& cal);

private:
    CWaveformSynthesizer m_synthesizer;
};
