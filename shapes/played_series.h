// What the generator plays of one wanted cycle per channel, and how far that is from the wish.
// Shared by the named shapes and by the fit of recordings, so that both place harmonics by the
// same rule and report the same figures.
//
// The rules of playing: 128 instants a cycle; harmonics 1..64 per channel, each a scale in
// percent of full scale and a phase in degrees of the fundamental that the synthesis truncates
// to whole sample steps (2.8125 degrees) after adding the channel's angle. Harmonic k moved by
// s steps has the phase -k s 2.8125 degrees of its own, so the step is chosen by search (the s
// that minimises |phi + k s 2.8125| modulo 360), never by dividing phi by k. Harmonic 64 is 0
// at every instant, so harmonics 1..63 carry what is played; VN and IN take no phase at all;
// a dc part cannot be played.
#pragma once

#include "waveform/sample_angle.h"
#include "waveform/waveform_definition.h"

#include <array>
#include <vector>

// One value per instant of a cycle, in percent of full scale: 100 is the peak of a harmonic at
// scale 100 and level 100 (30000 sample counts from the zero line).
using InstantValues = std::array<double, kSamplesPerCycle>;

// Sample counts from the zero line of one percent of full scale: a harmonic at scale 100 and
// level 100 swings 30000 counts.
inline constexpr double kCountsPerPercent = 300.0;

// The wanted cycle of one channel. Instant 0 is where V1's fundamental at phase 0 crosses zero
// going up (V1's angle, truncated to a whole step as the synthesis does); instant i lies i
// steps of 2.8125 degrees later. Every channel shares this reference, so a current keeps its
// place against the voltage. At a jump the value is the mean of both sides.
struct ChannelCycle
{
    int m_nChannel = chV1;
    InstantValues m_arValues{};
};

// How a played cycle compares with its wish.
struct PlayedFigures
{
    // Rms of (played - ideal) in percent of the ideal's rms, over the 128 instants, the ideal
    // without its dc and scaled so that its fundamental equals the played one.
    double m_fRmsErrorPercent = 0.0;
    double m_fPeakPercent = 0.0;              // largest played value, percent of full scale
    double m_fThdPercent = 0.0;               // of what is played, harmonics 2..63
    double m_fIdealThdPercent = 0.0;          // of the wish at the instants, harmonics 2..63
    int m_nClippedInstants = 0;               // instants the generator's range cut off
    double m_fDroppedDcPercent = 0.0;         // the wish's mean, percent of full scale
    double m_fDroppedHarmonic64Percent = 0.0; // amplitude at half the sample rate, not playable
    // VN or IN asked for harmonic phases that differ from 0 by more than a step: they have no
    // effect there, so those harmonics play at phase 0.
    bool m_bPhasesIgnored = false;
};

struct ChannelSeries
{
    int m_nChannel = chV1;
    std::array<double, kSlotCount> m_fScale{}; // percent of full scale at the definition's level
    std::array<double, kSlotCount> m_fPhase{}; // degrees of the fundamental, as the file holds
    std::array<int, kSlotCount> m_nStep{};     // the delay each phase plays as, in sample steps
    PlayedFigures m_figures;
    InstantValues m_arIdeal{};  // the wish at the played instants, scaled as for the error
    InstantValues m_arPlayed{}; // what the synthesis plays, percent of full scale
};

struct PlayedSeries
{
    std::vector<ChannelSeries> m_arChannels; // in the order asked
    // The base definition with each channel's normal harmonics replaced: what is played.
    WaveformDefinition m_definition;
};

// The harmonic series of the normal cycle that plays each wished cycle best, placed into a
// copy of `base` (its angles, level and mid scale decide the placing), with the figures of
// what the synthesis then really plays. Scales and phases are rounded to the six decimals a
// definition file holds, so the figures are those of the written file. A channel listed twice
// takes the last wish. Under a level of 0 (or one that is no number) no scale can reach any
// value: every scale is then 0 and the rms error 100 percent.
PlayedSeries FitPlayedSeries(const WaveformDefinition& base,
                             const std::vector<ChannelCycle>& cycles);

// The value as a definition file holds it: rounded to six decimals, no negative zero.
double RoundedAsFileHolds(double value);

// The instants of `values` in the synthesis's own cycle, which starts `reference` steps before
// the shared reference of ChannelCycle: value i of the result is values[(i - reference) mod 128].
InstantValues ToSynthesisInstants(const InstantValues& values, int reference);

// The step s (0..127) that plays harmonic k nearest to phase phi (degrees of its own, sine
// form: sin(k theta + phi)) when the harmonic is delayed by s steps.
int BestPhaseStep(int harmonic, double phiDegrees);
