/*
 * Turns a definition and calibration into sample words and graph points. RecomputeWaveforms clears
 * the inrush time and clip counts, then ComputeCycleSums builds, for each half, each calibration
 * state and each channel, one cycle of harmonic sums. EmitCycle then reuses those sums for every
 * cycle it writes: UnlimitedSample adds the inrush envelope or subcycle burst, mid scale and
 * offset, the value is counted if it clips, clamped, packed into the block, and the uncalibrated
 * value goes to the view. m_fInrushTime is advanced by EmitCycle and read by UnlimitedSample, so
 * ComputeSample's preset-7 transient values depend on the last recomputation.
 */
#include "waveform/waveform_synthesizer.h"

#include "waveform/numeric_conversion.h"
#include "waveform/subcycle_burst.h"

#include <algorithm>
#include <cmath>

namespace {

// Twelve decaying cycles of 128 instants give 1536 steps, so t ends at 15.36 seconds.
constexpr double kInrushTimeStep = 0.01; // seconds of envelope per instant
// 128 instants x 8 channels = 1024 words per cycle, and sixteen inrush cycles fill 16384 words.
constexpr std::size_t kWordsPerCycle = kSamplesPerCycle * kChannelCount;

// I1, I2, I3 and IN decay in the inrush sequence; voltages never do.
bool IsCurrentChannel(int channel)
{
    // Relies on the enum order: I1, I2, I3 and IN all come after VN.
    return channel >= chI1;
}

// 0 below zero, full scale (2 x mid scale) above it, truncated toward zero. A sum that is not
// a number lands on full scale; the conversion stays defined for any double.
int ClampSample(double r, double midScale)
{
    // With mid scale 32000, r = 70000 becomes 64000 and r = -5 becomes 0.
    const double clamped = r < 0 ? 0.0 : std::min(2 * midScale, r);
    const std::int64_t value = TruncateToInt64(clamped);
    // The clamp keeps the cast to int defined even when a large mid scale lets the truncated value
    // exceed the int range.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 0x7FFFFFFF));
}

} // namespace

CWaveformSynthesizer::SlotTerms CWaveformSynthesizer::PrepareTerms(const WaveformDefinition& def,
                                                                   const CalibrationTable& cal,
                                                                   int channel, bool transient,
                                                                   bool calibrated)
{
    const HarmonicArray& scale = transient ? def.m_fTransientScale : def.m_fNormalScale;
    const HarmonicArray& phase = transient ? def.m_fTransientPhase : def.m_fNormalPhase;
    // A level of 100 percent and a slot scale of 100 give an amplitude of 30000 before the sine
    // factor.
    const double m = (transient ? def.m_fTransientLevel : def.m_fNormalLevel) * 3;
    SlotTerms terms;
    for (int s = 0; s < kSlotCount; ++s) {
        double x = phase[channel][s];
        // The calibration phase is added to the table phase in degrees before SampleShift turns
        // the total into a delay in sample steps.
        if (calibrated)
            x = x + cal.m_fPhase[channel][s];
        terms.m_nShift[s] = SampleShift(def, channel, transient, x);
        terms.m_fAmplitude[s] = scale[channel][s] * m;
        // Uncalibrated terms get a gain of 1, so drawn points follow the table alone.
        terms.m_fGain[s] = calibrated ? cal.m_fAmplitude[channel][s] : 1.0;
    }
    return terms;
}

double CWaveformSynthesizer::HarmonicSum(const SlotTerms& terms, int sample) const
{
    double sum = 0;
    for (int s = 0; s < kSlotCount; ++s) {
        const double sine = m_sineTable.Row(s + 1)[SampleStep(sample, terms.m_nShift[s])];
        // The operands keep the same order as in HarmonicCycle, so a single sample matches the
        // block's value exactly.
        sum = sine * terms.m_fAmplitude[s] * terms.m_fGain[s] + sum;
    }
    return sum;
}

// The same sums as HarmonicSum for the 128 instants at once. Each instant still adds its
// terms in slot order; only the instants are interleaved, which lets the compiler use
// vector instructions.
void CWaveformSynthesizer::HarmonicCycle(const SlotTerms& terms,
                                         std::array<double, kSamplesPerCycle>& sums) const
{
    // A plain local array gathers the sums; it is copied out once, after all 64 slots.
    double acc[kSamplesPerCycle] = {};
    for (int s = 0; s < kSlotCount; ++s) {
        const double* row = m_sineTable.Row(s + 1);
        const double amplitude = terms.m_fAmplitude[s];
        const double gain = terms.m_fGain[s];
        const std::int64_t shift = terms.m_nShift[s];
        // Any other shift, negative or 128 and up, takes the SampleStep path below for each
        // instant.
        if (shift >= 0 && shift < kSamplesPerCycle) {
            // i - shift stays within -127..127, where the remainder changes nothing.
            const double* slice = row - shift;
            for (int i = 0; i < kSamplesPerCycle; ++i)
                acc[i] = slice[i] * amplitude * gain + acc[i];
        } else {
            for (int i = 0; i < kSamplesPerCycle; ++i)
                acc[i] = row[SampleStep(i, shift)] * amplitude * gain + acc[i];
        }
    }
    std::copy(std::begin(acc), std::end(acc), sums.begin());
}

double CWaveformSynthesizer::UnlimitedSample(const WaveformDefinition& def,
                                             const CalibrationTable& cal, int channel, int sample,
                                             bool transient, bool calibrated, double sum) const
{
    if (transient) {
        // The envelope factor is 1 at t = 0 and about 0.215 at t = 15.36.
        if (IsInrushPreset(def.m_nPreset)) {
            if (IsCurrentChannel(channel))
                sum = std::exp(m_fInrushTime / -10) * sum;
        } else if ((def.m_wSubcycleChannelMask >> channel) & 1u) {
            const double m = def.m_fTransientLevel * 3;
            if (const auto burst = SubcycleBurst(def, sample, m))
                sum = *burst + sum;
        }
    }
    const double offset = calibrated ? cal.m_nOffset[channel] : 0;
    // With a sum of 0 and no offset, the default mid scale gives 32000, the zero line.
    return offset + (def.m_fMidScale + sum);
}

int CWaveformSynthesizer::FinishSample(const WaveformDefinition& def, const CalibrationTable& cal,
                                       int channel, int sample, bool transient, bool calibrated,
                                       double sum) const
{
    return ClampSample(UnlimitedSample(def, cal, channel, sample, transient, calibrated, sum),
                       def.m_fMidScale);
}

int CWaveformSynthesizer::ComputeSample(const WaveformDefinition& def, const CalibrationTable& cal,
                                        int channel, int sample, bool transient,
                                        bool calibrated) const
{
    // Rejected before PrepareTerms indexes the tables with the channel.
    if (channel < 0 || channel >= kChannelCount)
        return 0;
    const SlotTerms terms = PrepareTerms(def, cal, channel, transient, calibrated);
    const double sum = HarmonicSum(terms, sample);
    return FinishSample(def, cal, channel, sample, transient, calibrated, sum);
}

void CWaveformSynthesizer::ComputeCycleSums(const Input& in)
{
    // 2 halves x 2 calibration states x 8 channels = 32 cycles of sums, built once per
    // recomputation.
    for (const bool transient : {false, true}) {
        for (const bool calibrated : {false, true}) {
            CycleSums& sums = m_arCycleSums[transient][calibrated];
            for (int c = 0; c < kChannelCount; ++c)
                HarmonicCycle(PrepareTerms(in.m_def, in.m_cal, c, transient, calibrated), sums[c]);
        }
    }
}

int CWaveformSynthesizer::ClippedSamples(int cycle, int channel) const
{
    if (cycle < 0 || cycle >= kBlockCycles || channel < 0 || channel >= kChannelCount)
        return 0;
    return m_arClipped[cycle][channel];
}

const CWaveformSynthesizer::CycleSums& CWaveformSynthesizer::Sums(bool transient,
                                                                  bool calibrated) const
{
    return m_arCycleSums[transient][calibrated];
}

// One cycle of words into the block and of points into a view, instant by instant, channel by
// channel; with advanceTime the inrush time moves on after the eighth channel of each instant.
void CWaveformSynthesizer::EmitCycle(const Input& in, bool transient, bool advanceTime,
                                     CGraphPointSink& view, std::size_t& wordIndex)
{
    const CycleSums& calibrated = Sums(transient, true);
    const CycleSums& drawn = Sums(transient, false);
    const double fullScale = 2 * in.m_def.m_fMidScale;
    // wordIndex advances by exactly 1024 per call, so this picks the clip row of the cycle being
    // written: 0 at word 0, 1 at word 1024.
    std::array<int, kChannelCount>& clipped = m_arClipped[wordIndex / kWordsPerCycle];
    for (int i = 0; i < kSamplesPerCycle; ++i) {
        for (int c = 0; c < kChannelCount; ++c) {
            // The block always takes the calibrated sums, while the view gets the uncalibrated
            // ones below.
            const double r =
                UnlimitedSample(in.m_def, in.m_cal, c, i, transient, true, calibrated[c][i]);
            // Written so that a value that is not a number counts as clipped too.
            if (!(r >= 0 && r <= fullScale))
                ++clipped[c];
            const int value = ClampSample(r, in.m_def.m_fMidScale);
            m_sampleBlock.SetWord(wordIndex++, PackSampleWord(c, value));
            if (in.m_show.IsChannelShown(c))
                view.AddPoint(
                    c, FinishSample(in.m_def, in.m_cal, c, i, transient, false, drawn[c][i]));
        }
        // Time moves once per instant, after all eight channels, so every channel of an instant
        // sees the same envelope.
        if (advanceTime)
            m_fInrushTime = m_fInrushTime + kInrushTimeStep;
    }
}

void CWaveformSynthesizer::ComputeWaveforms(const Input& in, CGraphPointSink& normalView,
                                            CGraphPointSink& transientView)
{
    // Must come first: EmitCycle only reads the stored sums.
    ComputeCycleSums(in);
    std::size_t wordIndex = 0;
    normalView.ClearPoints();
    // The normal cycle takes words 0..1023 and clip row 0; the transient cycle takes words
    // 1024..2047 and row 1.
    EmitCycle(in, false, false, normalView, wordIndex);
    normalView.Redraw();
    transientView.ClearPoints();
    EmitCycle(in, true, false, transientView, wordIndex);
    transientView.Redraw();
}

// Two normal cycles, twelve cycles whose currents decay with exp(-t / 10), two steady cycles
// at the final envelope; all sixteen go to the normal view, the transient view stays empty.
void CWaveformSynthesizer::ComputeInrushWaveforms(const Input& in, CGraphPointSink& normalView,
                                                  CGraphPointSink& transientView)
{
    ComputeCycleSums(in);
    // The decaying currents start from an envelope of 1; the normal cycles never read t.
    m_fInrushTime = 0;
    std::size_t wordIndex = 0;
    normalView.ClearPoints();
    for (int n = 0; n < kInrushNormalCycles; ++n)
        EmitCycle(in, false, false, normalView, wordIndex);
    for (int n = 0; n < kInrushDecayingCycles; ++n)
        EmitCycle(in, true, true, normalView, wordIndex);
    // Transient terms without advancing time, so these cycles hold the final envelope of about
    // 0.215.
    for (int n = 0; n < kInrushSteadyCycles; ++n)
        EmitCycle(in, true, false, normalView, wordIndex);
    normalView.Redraw();
    transientView.ClearPoints();
    // The transient view is cleared and redrawn with no points, so nothing left over from an
    // earlier preset stays on it.
    transientView.Redraw();
}

void CWaveformSynthesizer::RecomputeWaveforms(const WaveformDefinition& def,
                                              const CalibrationTable& cal,
                                              const ChannelShowFlags& show,
                                              CGraphPointSink& normalView,
                                              CGraphPointSink& transientView)
{
    const Input in{def, cal, show};
    m_fInrushTime = 0;
    // EmitCycle only increments these counts, so they must be zeroed before either path runs.
    m_arClipped = {};
    if (IsInrushPreset(def.m_nPreset))
        ComputeInrushWaveforms(in, normalView, transientView);
    else
        ComputeWaveforms(in, normalView, transientView);
}
