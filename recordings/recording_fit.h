// The fit of a recorded stretch to what the generator can play: the chosen recorded channels
// on the chosen generator channels, one cycle (or several, averaged) at the line frequency,
// through the shapes core that places harmonics 1..63 at the best phase steps.
#pragma once

#include "recordings/recording.h"
#include "shapes/played_series.h"
#include "waveform/waveform_definition.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// One recorded channel (by its name, or its number from 1) on one generator channel.
struct ChannelMapping
{
    std::string m_strRecorded;
    int m_nChannel = chV1;
};

enum class RecordedValueKind
{
    AsStored,  // the values as the file holds them
    Primary,   // converted to primary values through the channel's ratios
    Secondary, // converted to secondary values
};

// The fit's parameters: a plain struct that a command line or a test plan fills.
struct RecordingFitParameters
{
    std::vector<ChannelMapping> m_mappings;
    int m_nFirstCycle = 0; // counted from 0 at the record's first sample
    int m_nCycleCount = 1; // cycles averaged from the first
    RecordedValueKind m_valueKind = RecordedValueKind::AsStored;
    // Percent of full scale per recorded unit, per generator channel; 0 chooses it: the
    // largest recorded value of the voltages (and of the currents) at kAutomaticPeakPercent,
    // so that the channels of a kind keep their proportions.
    std::array<double, kChannelCount> m_fScale{};
    double m_fFrequency = 0.0; // Hz; 0 measures it from the record
};

constexpr double kAutomaticPeakPercent = 90.0;

struct FittedChannel
{
    std::string m_strRecorded; // the recorded channel's name
    std::string m_strUnit;
    int m_nChannel = chV1;
    double m_fScale = 0.0;                  // percent of full scale per recorded unit, as used
    double m_fFundamentalRms = 0.0;         // recorded units, of the fitted cycle
    double m_fFundamentalPhase = 0.0;       // degrees, sine form, against the first cycle's start
    double m_fAboveHarmonic64Percent = 0.0; // recorded content above harmonic 64, % of its rms
    double m_fResidualPercent = 0.0;        // rms of (played - recorded), % of the recorded rms
    ChannelSeries m_series;                 // harmonics and the figures of what is played
};

struct RecordingFit
{
    double m_fFrequency = 0.0;             // Hz, the line frequency used
    bool m_bFrequencyMeasured = false;     // else given
    double m_fCycleStart = 0.0;            // seconds from the first sample
    double m_fReferenceShiftDegrees = 0.0; // the cycle starts this far after a whole cycle
    std::vector<FittedChannel> m_channels;
    WaveformDefinition m_definition; // what is written and played
};

struct RecordingFitResult
{
    std::optional<RecordingFit> m_fit;
    std::string m_strProblem; // why no fit was made

    bool Ok() const { return m_fit.has_value(); }
};

// The line frequency measured from a channel's upward zero crossings (with hysteresis against
// noise and harmonics) over the whole record; nothing when there are fewer than two cycles.
std::optional<double> MeasureLineFrequency(const Recording& recording, std::size_t nChannel);

// The fit. Instant 0 of the played cycle is the upward zero crossing of the first mapped
// channel's fundamental after the chosen cycle's start, so that channel's fundamental plays
// exactly at phase 0 and every other channel keeps its place against it.
RecordingFitResult FitRecording(const Recording& recording, const RecordingFitParameters& params);

// "V1".."IN" as a channel, nothing for any other text.
std::optional<int> ChannelFromName(const std::string& strName);
