// Turns a waveform definition and the generator's calibration into the calibrated sample words
// of a preset and the uncalibrated points of the two graph views. One object per owner (the
// main dialog, the command-line tool, a test); it keeps the sample block and the inrush
// envelope time between recomputations.
#pragma once

#include "waveform/calibration_table.h"
#include "waveform/graph_point_sink.h"
#include "waveform/sample_angle.h"
#include "waveform/sample_block.h"
#include "waveform/sine_table.h"
#include "waveform/waveform_definition.h"

#include <array>
#include <cstdint>

// The inrush sequence of preset 7, in cycles: two normal, twelve whose currents decay, two
// steady at the final envelope.
constexpr int kInrushNormalCycles = 2;
constexpr int kInrushDecayingCycles = 12;
constexpr int kInrushSteadyCycles = 2;

class CWaveformSynthesizer
{
public:
    // Recomputes the whole block and both views: sets t to 0, then the inrush sequence when
    // m_nPreset is 7 and one normal plus one transient cycle otherwise. Runs on every
    // keystroke in an angle field, so it is built to be fast; the results are exactly those
    // of summing sin() of every harmonic term in order.
    void RecomputeWaveforms(const WaveformDefinition& def, const CalibrationTable& cal,
                            const ChannelShowFlags& show, CGraphPointSink& normalView,
                            CGraphPointSink& transientView);

    // One sample value 0..64000 of channel 0..7 at instant 0..127 of the normal or transient
    // cycle, with or without the calibration; transient samples of preset 7 use the current
    // inrush time t. A channel outside 0..7 gives 0.
    int ComputeSample(const WaveformDefinition& def, const CalibrationTable& cal, int channel,
                      int sample, bool transient, bool calibrated) const;

    // How many instants of cycle 0..15 of the block (0 normal and 1 transient, or the sixteen
    // cycles of the inrush sequence) had a calibrated value of the channel below 0 or above
    // full scale before it was limited, by the last recomputation. Out-of-range indices give 0.
    int ClippedSamples(int cycle, int channel) const;

    const SampleBlock& Block() const { return m_sampleBlock; }
    // The inrush envelope time t in seconds: 0 after a recomputation of any preset but 7,
    // about 15.36 after one of preset 7.
    double InrushTime() const { return m_fInrushTime; }

private:
    // Per harmonic slot: delay in sample steps, scale x level x 3, calibration factor.
    struct SlotTerms
    {
        std::array<std::int64_t, kSlotCount> m_nShift{};
        std::array<double, kSlotCount> m_fAmplitude{};
        std::array<double, kSlotCount> m_fGain{};
    };
    using CycleSums = std::array<std::array<double, kSamplesPerCycle>, kChannelCount>;

    struct Input
    {
        const WaveformDefinition& m_def;
        const CalibrationTable& m_cal;
        const ChannelShowFlags& m_show;
    };

    static SlotTerms PrepareTerms(const WaveformDefinition& def, const CalibrationTable& cal,
                                  int channel, bool transient, bool calibrated);
    double HarmonicSum(const SlotTerms& terms, int sample) const;
    void HarmonicCycle(const SlotTerms& terms, std::array<double, kSamplesPerCycle>& sums) const;
    double UnlimitedSample(const WaveformDefinition& def, const CalibrationTable& cal, int channel,
                           int sample, bool transient, bool calibrated, double sum) const;
    int FinishSample(const WaveformDefinition& def, const CalibrationTable& cal, int channel,
                     int sample, bool transient, bool calibrated, double sum) const;

    void ComputeCycleSums(const Input& in);
    const CycleSums& Sums(bool transient, bool calibrated) const;
    void EmitCycle(const Input& in, bool transient, bool advanceTime, CGraphPointSink& view,
                   std::size_t& wordIndex);
    void ComputeWaveforms(const Input& in, CGraphPointSink& normalView,
                          CGraphPointSink& transientView);
    void ComputeInrushWaveforms(const Input& in, CGraphPointSink& normalView,
                                CGraphPointSink& transientView);

    CSineTable m_sineTable;
    SampleBlock m_sampleBlock;
    double m_fInrushTime = 0.0;
    // Harmonic sums of one cycle, [transient][calibrated]: every cycle of a recomputation
    // repeats them, the inrush envelope and the burst are applied per sample afterwards.
    std::array<std::array<CycleSums, 2>, 2> m_arCycleSums{};
    static constexpr int kBlockCycles = 16;
    std::array<std::array<int, kChannelCount>, kBlockCycles> m_arClipped{};
};
