/*
 * Drives the product's synthesizer and checks what it sends and draws. The Synthesis helper
 * recomputes one definition and records both views into one shared log. It then reads words from
 * the block, samples through ComputeSample and points from the log. Worked cases pin exact words
 * and samples. Other tests cover the order of view calls, the subcycle burst window and ramp, the
 * inrush decay, clip counts, the sent word counts and byte order. A random comparison checks
 * bit-for-bit agreement with the plain evaluation, and extreme inputs must keep every value in
 * range.
 */
#include "waveform/sample_angle.h"
#include "waveform/sine_table.h"
#include "waveform/waveform_synthesizer.h"

#include "waveform/recording_point_sink.h"
#include "waveform/reference_synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// The view numbers double as cycle indices in WorkedValues (cycle 0 normal, cycle 1 transient), so
// they must keep these values.
constexpr int kNormalView = 0;
constexpr int kTransientView = 1;

// One recomputation with both views recorded into one log.
struct Synthesis
{
    WaveformDefinition m_def;
    CalibrationTable m_cal;
    ChannelShowFlags m_show;
    std::vector<GraphEvent> m_log;
    std::unique_ptr<CWaveformSynthesizer> m_synth = std::make_unique<CWaveformSynthesizer>();

    void Recompute()
    {
        // Cleared first so the log holds one recomputation only; the sinks are locals, but the log
        // they write to outlives them.
        m_log.clear();
        CRecordingPointSink normal(kNormalView, m_log);
        CRecordingPointSink transient(kTransientView, m_log);
        m_synth->RecomputeWaveforms(m_def, m_cal, m_show, normal, transient);
    }
    std::uint16_t Word(std::size_t index) const { return m_synth->Block().Word(index); }
    int Sample(int c, int i, bool transient, bool calibrated) const
    {
        return m_synth->ComputeSample(m_def, m_cal, c, i, transient, calibrated);
    }
    // The drawn points of one channel in one view, in order.
    std::vector<double> Points(int view, int channel) const
    {
        std::vector<double> points;
        for (const GraphEvent& e : m_log)
            if (e.m_nView == view && e.m_kind == GraphEvent::Point && e.m_nChannel == channel)
                points.push_back(e.m_fValue);
        return points;
    }
};

// One cycle is 128 instants × 8 channels = 1024 words. For example, cycle 1, instant 100, IN gives
// 1024 + 800 + 7 = 1831.
std::size_t WordIndex(int cycle, int instant, int channel)
{
    return static_cast<std::size_t>(cycle) * 1024 + static_cast<std::size_t>(instant) * 8 +
           static_cast<std::size_t>(channel);
}

struct WordCheck
{
    std::size_t m_nIndex;
    std::uint16_t m_wExpected;
};

struct SampleCheck
{
    int m_nChannel;
    int m_nInstant;
    bool m_bTransient;
    bool m_bCalibrated;
    int m_nExpected;
};

struct WorkedCase
{
    std::string m_strName;
    std::function<void(WaveformDefinition&, CalibrationTable&)> m_setup;
    std::vector<WordCheck> m_arWords;
    std::vector<SampleCheck> m_arSamples;
};

const std::vector<WorkedCase>& WorkedCases()
{
    // Defaults: the words hold the calibrated value shifted right by 4 under the channel. V1 at 0
    // is 32000, giving 0x7D0; at 32 it is 62000, giving 0xF23. V2 at 0 is 5542, giving 346, which
    // is 0x15A.
    static const std::vector<WorkedCase> cases = {
        {"defaults",
         [](WaveformDefinition&, CalibrationTable&) {},
         {{0, 0x07D0},
          {256, 0x0F23},
          {1, 0x115A},
          {257, 0x145C},
          {2, 0x2E18},
          {3, 0x37D0},
          {7, 0x77D0},
          {4, 0x47D0},
          {5, 0x515A},
          {6, 0x6E18},
          {WordIndex(0, 77, chVN), 0x37D0},
          {WordIndex(1, 100, chIN), 0x77D0}},
         {{chV1, 0, false, true, 32000},
          {chV1, 32, false, true, 62000},
          {chV1, 64, false, true, 32000},
          {chV1, 96, false, true, 2000},
          {chV2, 0, false, false, 5542},
          {chV2, 32, false, false, 17858},
          {chV3, 0, false, false, 57731},
          {chI2, 32, true, true, 17858}}},
        {"calibration offset -100 lowers sent V1 values, not drawn ones",
         [](WaveformDefinition&, CalibrationTable& cal) { cal.m_nOffset[chV1] = -100; },
         {{0, 0x07C9}},
         {{chV1, 0, false, true, 31900},
          {chV1, 0, false, false, 32000},
          {chV1, 32, true, true, 61900},
          {chV2, 0, false, true, 5542}}},
        {"150 percent clamps at 64000 and 0",
         [](WaveformDefinition& def, CalibrationTable&) { def.m_fNormalScale[chV1][0] = 150; },
         {{WordIndex(0, 32, chV1), 0x0FA0}, {WordIndex(0, 96, chV1), 0x0000}},
         {{chV1, 32, false, false, 64000}, {chV1, 96, false, false, 0}}},
        {"the clamp comes after the calibration offset",
         [](WaveformDefinition& def, CalibrationTable& cal) {
             def.m_fNormalScale[chV1][0] = 150;
             cal.m_nOffset[chV1] = -30000;
         },
         {},
         {{chV1, 32, false, true, 47000}, {chV1, 32, false, false, 64000}}},
        {"360 degrees equal 0 degrees",
         [](WaveformDefinition& def, CalibrationTable&) { def.m_fV1NAngle = 360; },
         {{0, 0x07D0}, {256, 0x0F23}, {1, 0x115A}},
         {{chV1, 32, false, false, 62000}, {chV3, 0, false, false, 57731}}},
        {"-30 degrees delay by 117 steps",
         [](WaveformDefinition& def, CalibrationTable&) { def.m_fV1NAngle = -30; },
         {},
         // a = i - 117: instant 117 is the zero crossing, instant 21 (a = -96) the crest.
         {{chV1, 117, false, false, 32000}, {chV1, 21, false, false, 62000}}},
        {"a harmonic phase on VN or IN has no effect",
         [](WaveformDefinition& def, CalibrationTable& cal) {
             def.m_fNormalScale[chVN][0] = 100;
             def.m_fNormalPhase[chVN][0] = 90;
             def.m_fNormalScale[chIN][0] = 100;
             def.m_fNormalPhase[chIN][0] = 45;
             cal.m_fPhase[chIN][0] = 30;
         },
         {{WordIndex(0, 32, chVN), 0x3F23}, {WordIndex(0, 32, chIN), 0x7F23}},
         {{chVN, 0, false, false, 32000}, {chIN, 96, false, true, 2000}}},
        {"transient level scales the transient cycle only",
         [](WaveformDefinition& def, CalibrationTable&) { def.m_fTransientLevel = 50; },
         {},
         {{chV1, 32, true, false, 47000}, {chV1, 32, false, false, 62000}}},
    };
    return cases;
}

TEST(WaveformSynthesizer, WorkedValues)
{
    for (const WorkedCase& worked : WorkedCases()) {
        SCOPED_TRACE(worked.m_strName);
        Synthesis run;
        worked.m_setup(run.m_def, run.m_cal);
        run.Recompute();
        for (const WordCheck& check : worked.m_arWords)
            EXPECT_EQ(run.Word(check.m_nIndex), check.m_wExpected) << "word " << check.m_nIndex;
        for (const SampleCheck& check : worked.m_arSamples) {
            const int value = run.Sample(check.m_nChannel, check.m_nInstant, check.m_bTransient,
                                         check.m_bCalibrated);
            EXPECT_EQ(value, check.m_nExpected)
                << "channel " << check.m_nChannel << " instant " << check.m_nInstant;
            // Outside the inrush preset, the normal cycle is written first and the transient
            // second. A calibrated check is therefore matched against its word, and an
            // uncalibrated one against its drawn point.
            const int cycle = check.m_bTransient ? 1 : 0;
            const std::size_t index = WordIndex(cycle, check.m_nInstant, check.m_nChannel);
            if (check.m_bCalibrated)
                EXPECT_EQ(run.Word(index), PackSampleWord(check.m_nChannel, value));
            else
                EXPECT_EQ(run.Points(cycle, check.m_nChannel)[check.m_nInstant], value);
        }
    }
}

TEST(SampleAngle, DelaysAreWholeStepsRoundedDown)
{
    WaveformDefinition def;
    EXPECT_EQ(SampleShift(def, chV2, false, 0), 42); // 120 degrees
    EXPECT_EQ(SampleShift(def, chV3, false, 0), 85); // 240 degrees
    def.m_fV1NAngle = -30;
    EXPECT_EQ(SampleShift(def, chV1, false, 0), 117);
    EXPECT_EQ(SampleShift(def, chVN, false, 77), 0);
    // A sum a hair below 0 reduces to exactly 360: a full cycle of delay.
    def.m_fV1NAngle = -1e-20;
    EXPECT_EQ(SampleShift(def, chV1, false, 0), 128);
    EXPECT_EQ(SampleStep(0, 128), 0);
    // SampleStep keeps the sign of i - shift: 5 - 15 stays -10, while 130 - 0 wraps to 2 and 0 -
    // 128 to 0.
    EXPECT_EQ(SampleStep(5, 15), -10);
    EXPECT_EQ(SampleStep(130, 0), 2);
    // VN takes no delay, so instant 64 is half a cycle.
    EXPECT_DOUBLE_EQ(SampleAngle(def, chVN, 64, false, 0), std::numbers::pi);
    // Angles that give no finite delay count as none.
    def.m_fV1NAngle = std::nan("");
    EXPECT_EQ(SampleShift(def, chV1, false, 0), 0);
    def.m_fV1NAngle = 1e300;
    EXPECT_EQ(SampleShift(def, chV1, false, 0), 0);
}

TEST(WaveformSynthesizer, ViewsAreEmptiedFilledAndRedrawnInOrder)
{
    Synthesis run;
    run.m_show.m_bShowChannel[chV3] = 0;
    run.Recompute();
    const std::vector<std::uint16_t> shownWords(run.m_synth->Block().Words().begin(),
                                                run.m_synth->Block().Words().begin() + 2048);

    // Two views, each with one clear, 128 instants × 7 shown channels and one redraw.
    ASSERT_EQ(run.m_log.size(), 2u * (1 + 128 * 7 + 1));
    std::size_t n = 0;
    for (const int view : {kNormalView, kTransientView}) {
        EXPECT_EQ(run.m_log[n++], (GraphEvent{view, GraphEvent::Clear, -1, 0.0}));
        for (int i = 0; i < 128; ++i) {
            for (int c = 0; c < kChannelCount; ++c) {
                if (c == chV3)
                    continue;
                const double value = run.Sample(c, i, view == kTransientView, false);
                EXPECT_EQ(run.m_log[n++], (GraphEvent{view, GraphEvent::Point, c, value}));
            }
        }
        EXPECT_EQ(run.m_log[n++], (GraphEvent{view, GraphEvent::Redraw, -1, 0.0}));
    }

    // The show flag changes what is drawn, never what is sent.
    run.m_show.m_bShowChannel[chV3] = 1;
    run.Recompute();
    // The first 2048 words are compared because that is all a non-inrush recomputation writes.
    EXPECT_TRUE(
        std::equal(shownWords.begin(), shownWords.end(), run.m_synth->Block().Words().begin()));
    EXPECT_EQ(run.Points(kNormalView, chV3).size(), 128u);
}

TEST(WaveformSynthesizer, SubcycleBurstCoversInstants27To30At60Hz)
{
    Synthesis plain;
    plain.Recompute();
    Synthesis burst;
    burst.m_def.m_wSubcycleChannelMask = 1 << chV1;
    burst.Recompute();
    Synthesis decaying;
    decaying.m_def.m_wSubcycleChannelMask = 1 << chV1;
    decaying.m_def.m_fSubcycleDecay = 1;
    decaying.Recompute();

    // Decay of 1 period of 1000 Hz: 7.68 instants at 60 Hz from instant 26.88.
    const double startInstant = 3.5 * 128 * 60 / 1000;
    const double decayInstants = 1.0 * 128 * 60 / 1000;
    for (int c = 0; c < kChannelCount; ++c) {
        for (int i = 0; i < 128; ++i) {
            const bool inside = c == chV1 && i >= 27 && i <= 30;
            const double base = plain.Sample(c, i, true, true);
            const double full = burst.Sample(c, i, true, true);
            const double ramped = decaying.Sample(c, i, true, true);
            EXPECT_EQ(full != base, inside) << c << "," << i;
            EXPECT_EQ(burst.Sample(c, i, false, true), plain.Sample(c, i, false, true));
            if (!inside) {
                EXPECT_EQ(ramped, base) << c << "," << i;
                continue;
            }
            const double w = 1 - (i - startInstant) / decayInstants;
            // A tolerance of 1.5 counts allows for both samples being truncated to whole counts.
            EXPECT_NEAR(ramped - base, (full - base) * w, 1.5) << i;
            EXPECT_EQ(burst.Points(kTransientView, c)[i], burst.Sample(c, i, true, false));
        }
    }
    // The burst has 30 % of 30000 counts at most: 9000.
    EXPECT_NEAR(burst.Sample(chV1, 28, true, false) - plain.Sample(chV1, 28, true, false),
                9000 * std::sin(28 * kSampleStepAngle * 1000 / 60), 1.0);
}

// Frequencies of powers of two put instants 8 and 24 exactly on the window's start and end
// (tau = i / 8192 s; start = 0.25 / 256 s; end = 0.5 / 256 s + start), where the burst is at
// its peaks (+1 at a quarter period, -1 at three quarters): both edges belong to the window,
// and the instants just outside it are untouched.
TEST(WaveformSynthesizer, SubcycleWindowIncludesItsStartAndItsEnd)
{
    Synthesis plain;
    plain.m_def.m_fFrequency = 64;
    plain.Recompute();
    Synthesis burst;
    burst.m_def.m_fFrequency = 64;
    burst.m_def.m_fSubcycleFrequency = 256;
    burst.m_def.m_fSubcycleDelay = 0.25;
    burst.m_def.m_fSubcycleDuration = 0.5;
    burst.m_def.m_wSubcycleChannelMask = 1 << chV1;
    burst.Recompute();
    for (int i = 0; i < 128; ++i) {
        // Instants 8 to 24 lie inside the window and are checked only at the edges below.
        if (i >= 8 && i <= 24)
            continue;
        EXPECT_EQ(burst.Sample(chV1, i, true, false), plain.Sample(chV1, i, true, false)) << i;
    }
    // 30 % of 30000 counts: the whole burst, not a rounding crumb of it.
    EXPECT_NEAR(burst.Sample(chV1, 8, true, false) - plain.Sample(chV1, 8, true, false), 9000, 1);
    EXPECT_NEAR(burst.Sample(chV1, 24, true, false) - plain.Sample(chV1, 24, true, false), -9000,
                1);
}

TEST(WaveformSynthesizer, ZeroFrequenciesGiveNoBurst)
{
    Synthesis plain;
    plain.Recompute();
    // With f0 = 0 the instants' times are infinite or NaN and never fall inside a finite window.
    // With fs = 0 the window start is infinite. When both are 0, times and window are both
    // infinite and pass the comparison, but the ratio is NaN and the non-finite burst is dropped.
    const std::vector<std::pair<double, double>> frequencies = {{0, 1000}, {60, 0}, {0, 0}};
    for (const auto& [f0, fs] : frequencies) {
        SCOPED_TRACE(std::to_string(f0) + " Hz, burst " + std::to_string(fs) + " Hz");
        Synthesis run;
        run.m_def.m_wSubcycleChannelMask = 0xFF;
        run.m_def.m_fFrequency = f0;
        run.m_def.m_fSubcycleFrequency = fs;
        run.m_def.m_fSubcycleDecay = 1;
        run.Recompute();
        for (std::size_t n = 0; n < 2048; ++n)
            ASSERT_EQ(run.Word(n), plain.Word(n)) << n;
    }
}

TEST(WaveformSynthesizer, InrushDecaysCurrentsOnly)
{
    Synthesis run;
    run.m_def.m_nPreset = 7;
    run.m_def.m_wSubcycleChannelMask = 0xFF; // ignored for the inrush sequence
    // I1 at its crest at instant 0 of the transient cycle: a delay of 96 steps.
    run.m_def.m_fTransientVI1Angle = -90;
    run.Recompute();

    const std::vector<double> points = run.Points(kNormalView, chI1);
    ASSERT_EQ(points.size(), 2048u);
    EXPECT_EQ(run.Points(kNormalView, chV1).size(), 2048u);
    const int firstDecaying = 2 * 128;
    const int secondDecaying = 3 * 128;
    const int steady = 14 * 128;
    // 62000 on I1 (channel 4) is packed as 0x4F23.
    EXPECT_EQ(points[firstDecaying], 62000); // exp(0) = 1
    EXPECT_EQ(run.Word(WordIndex(2, 0, chI1)), 0x4F23);
    // The clock runs 0.01 per instant from the start of cycle 2: 1.28 at cycle 3 and 15.36 after
    // twelve cycles, where it stops for cycles 14 and 15.
    EXPECT_EQ(points[secondDecaying], std::trunc(32000 + 30000 * std::exp(-0.128))); // 58395
    EXPECT_EQ(points[steady], std::trunc(32000 + 30000 * std::exp(-1.536)));         // 38457
    EXPECT_EQ(points[steady + 128], points[steady]);
    EXPECT_NEAR(run.m_synth->InrushTime(), 15.36, 1e-9);
    // Voltages never decay, and the burst is left out.
    Synthesis plain;
    plain.m_def.m_fTransientVI1Angle = -90;
    plain.Recompute();
    // Voltages in every inrush cycle equal the plain transient cycle. The normal cycle of I1 is
    // unchanged, and the 0xFF mask adds nothing.
    for (int cycle = 2; cycle < 16; ++cycle)
        for (int i = 0; i < 128; ++i)
            for (const int c : {chV1, chV2, chV3, chVN})
                ASSERT_EQ(run.Word(WordIndex(cycle, i, c)), plain.Word(WordIndex(1, i, c)));
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(run.Word(WordIndex(0, i, chI1)), plain.Word(WordIndex(0, i, chI1)));

    // The whole sequence goes to the normal view; the transient view is emptied and redrawn.
    const std::vector<GraphEvent> tail(run.m_log.end() - 3, run.m_log.end());
    EXPECT_EQ(tail[0].m_kind, GraphEvent::Redraw);
    EXPECT_EQ(tail[0].m_nView, kNormalView);
    EXPECT_EQ(tail[1], (GraphEvent{kTransientView, GraphEvent::Clear, -1, 0.0}));
    EXPECT_EQ(tail[2], (GraphEvent{kTransientView, GraphEvent::Redraw, -1, 0.0}));
    EXPECT_EQ(run.m_log.front(), (GraphEvent{kNormalView, GraphEvent::Clear, -1, 0.0}));
}

// Clip counts are of the calibrated values before limiting, per cycle of the block and channel.
TEST(WaveformSynthesizer, CountsClippedInstantsPerCycleAndChannel)
{
    Synthesis run;
    // 150 percent: 32000 + 45000 sin(a) leaves 0..64000 where |sin(a)| > 32/45, that is
    // within 44.7 degrees of the crest: instants 17..47 and 81..111, 31 each.
    run.m_def.m_fTransientScale[chI1][0] = 150;
    // An offset of +3000 on V1 passes 64000 where sin(a) > 29/30: 11 instants about 32.
    run.m_cal.m_nOffset[chV1] = 3000;
    run.Recompute();
    // Both the normal and the transient cycle count 11 instants for V1 with the offset.
    EXPECT_EQ(run.m_synth->ClippedSamples(0, chV1), 11);
    EXPECT_EQ(run.m_synth->ClippedSamples(1, chV1), 11);
    EXPECT_EQ(run.m_synth->ClippedSamples(0, chI1), 0);
    EXPECT_EQ(run.m_synth->ClippedSamples(1, chI1), 62);
    EXPECT_EQ(run.m_synth->ClippedSamples(1, chV2), 0);
    // Cycle 2 does not exist outside the inrush preset, and cycle 16 or channel 8 lies beyond the
    // counts; all read as 0.
    EXPECT_EQ(run.m_synth->ClippedSamples(2, chV1), 0); // no such cycle for this preset
    EXPECT_EQ(run.m_synth->ClippedSamples(16, chV1), 0);
    EXPECT_EQ(run.m_synth->ClippedSamples(0, 8), 0);

    // The inrush sequence counts each of its sixteen cycles; a new recomputation starts at 0.
    run.m_def.m_nPreset = 7;
    run.m_cal.m_nOffset[chV1] = 0;
    run.Recompute();
    EXPECT_EQ(run.m_synth->ClippedSamples(0, chV1), 0);
    // First decaying cycle: about the crest at instant 32 the envelope is 0.968 (1.452 of full
    // swing: 31 instants beyond 64000), about the trough at 96 it is 0.908 (27 below 0).
    EXPECT_EQ(run.m_synth->ClippedSamples(2, chI1), 58);
    // The final envelope exp(-1.536) = 0.2152 times 45000 stays well inside 0..64000.
    EXPECT_EQ(run.m_synth->ClippedSamples(15, chI1), 0); // 0.2152 x 150 percent fits
}

TEST(WaveformSynthesizer, WordsBeyondThoseWrittenKeepTheirValues)
{
    Synthesis run;
    run.m_def.m_nPreset = 7;
    run.Recompute();
    // Copied before the next recomputation overwrites the first 2048 words.
    const SampleBlock inrush = run.m_synth->Block();
    run.m_def.m_nPreset = 2;
    run.m_def.m_fV12Angle = 10;
    run.Recompute();
    EXPECT_EQ(run.m_synth->InrushTime(), 0.0);
    EXPECT_NE(run.Word(1), inrush.Word(1));
    // Only the first 2048 words are rewritten, so the rest of the inrush block must survive
    // unchanged.
    for (std::size_t n = 2048; n < SampleBlock::kWordCount; ++n)
        ASSERT_EQ(run.Word(n), inrush.Word(n)) << n;
}

TEST(SampleBlock, BytesGoHighFirst)
{
    Synthesis run;
    run.Recompute();
    const std::vector<std::uint8_t> bytes = run.m_synth->Block().Bytes(2);
    // Each word goes high byte first: 0x07D0 then 0x115A.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x07, 0xD0, 0x11, 0x5A}));
    // A count beyond the block yields the whole block, two bytes per word.
    EXPECT_EQ(run.m_synth->Block().Bytes(99999).size(), 2 * SampleBlock::kWordCount);
    EXPECT_EQ(SentWordCount(7), 16384u);
    EXPECT_EQ(SentWordCount(6), 2048u);
    EXPECT_EQ(SentWordCount(-1), 2048u);
    // Channel 7 in the top bits and 64000 >> 4 = 4000 = 0xFA0 below.
    EXPECT_EQ(PackSampleWord(chIN, 64000), 0x7FA0);
}

// The words sent are the words the synthesis of that preset wrote: the long block only for
// the inrush synthesis, so a preset number beyond 7 never sends the stale rest of the buffer.
TEST(SampleBlock, SentWordCountFollowsTheSynthesisOfThePreset)
{
    const struct
    {
        int preset;
        std::size_t words;
    } cases[] = {{-1, 2048}, {0, 2048}, {3, 2048}, {6, 2048}, {7, 16384}, {8, 2048}, {42, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(SentWordCount(c.preset), c.words) << c.preset;
}

// A definition that visits what the synthesis can meet: angles negative and above 360,
// tiny negative sums that reduce to 360, harmonics everywhere, every preset, any burst.
void Randomise(std::mt19937_64& rng, WaveformDefinition& def, CalibrationTable& cal)
{
    std::uniform_real_distribution<double> angle(-800, 800);
    std::uniform_real_distribution<double> scale(-150, 150);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> preset(-1, 7);
    auto pickAngle = [&] {
        const double u = unit(rng);
        // A tenth of the angles are a tiny negative that reduces to exactly 360, and a fifth are
        // whole degrees.
        if (u < 0.1)
            return -1e-18;
        if (u < 0.3)
            return std::round(angle(rng));
        return angle(rng);
    };
    for (HarmonicArray* table : {&def.m_fNormalScale, &def.m_fTransientScale})
        for (auto& row : *table)
            for (double& v : row)
                v = unit(rng) < 0.3 ? scale(rng) : 0.0;
    for (HarmonicArray* table : {&def.m_fNormalPhase, &def.m_fTransientPhase, &cal.m_fPhase})
        for (auto& row : *table)
            for (double& v : row)
                v = pickAngle();
    for (auto& row : cal.m_fAmplitude)
        for (double& v : row)
            v = 0.9 + 0.2 * unit(rng);
    for (auto& offset : cal.m_nOffset)
        offset = static_cast<std::int32_t>(std::round(2000 * unit(rng) - 1000));
    for (double* a :
         {&def.m_fV12Angle, &def.m_fV23Angle, &def.m_fVI1Angle, &def.m_fVI2Angle, &def.m_fVI3Angle,
          &def.m_fV1NAngle, &def.m_fTransientV12Angle, &def.m_fTransientV23Angle,
          &def.m_fTransientVI1Angle, &def.m_fTransientVI2Angle, &def.m_fTransientVI3Angle,
          &def.m_fTransientV1NAngle})
        *a = pickAngle();
    def.m_fNormalLevel = 150 * unit(rng);
    def.m_fTransientLevel = 150 * unit(rng);
    def.m_nPreset = preset(rng);
    const double frequencies[] = {0, 50, 60, 400 * unit(rng)};
    // Frequency 0 sends the burst times to infinity or NaN.
    def.m_fFrequency = frequencies[rng() % 4];
    def.m_fSubcycleFrequency = unit(rng) < 0.1 ? 0.0 : 5000 * unit(rng);
    def.m_fSubcycleAmplitude = 100 * unit(rng);
    def.m_fSubcycleDuration = 6 * unit(rng) - 1;
    def.m_fSubcycleDelay = 10 * unit(rng) - 1;
    def.m_fSubcycleDecay = unit(rng) < 0.5 ? 0.0 : 4 * unit(rng) - 0.5;
    // Sixteen random bits also set mask bits beyond the eight channels.
    def.m_wSubcycleChannelMask = static_cast<std::uint16_t>(rng());
}

TEST(WaveformSynthesizer, BitIdenticalToThePlainEvaluation)
{
    std::mt19937_64 rng(20240611);
    // One synthesizer serves all 60 definitions, so any state carried over from a previous
    // recomputation shows as a mismatch with the freshly built reference.
    CWaveformSynthesizer synth;
    for (int n = 0; n < 60; ++n) {
        WaveformDefinition def;
        CalibrationTable cal;
        Randomise(rng, def, cal);
        ChannelShowFlags show;
        for (auto& flag : show.m_bShowChannel)
            flag = rng() % 5 != 0;
        SCOPED_TRACE("definition " + std::to_string(n) + ", preset " +
                     std::to_string(def.m_nPreset));

        std::vector<GraphEvent> fast;
        CRecordingPointSink fastNormal(kNormalView, fast);
        CRecordingPointSink fastTransient(kTransientView, fast);
        synth.RecomputeWaveforms(def, cal, show, fastNormal, fastTransient);

        std::vector<GraphEvent> plain;
        CRecordingPointSink plainNormal(kNormalView, plain);
        CRecordingPointSink plainTransient(kTransientView, plain);
        CReferenceSynthesis reference(def, cal);
        reference.Recompute(show, plainNormal, plainTransient);

        // Only the words this preset writes are compared; the rest of the block may hold an
        // earlier definition's words.
        const std::size_t count = SentWordCount(def.m_nPreset);
        for (std::size_t w = 0; w < count; ++w)
            ASSERT_EQ(synth.Block().Word(w), reference.m_arWords[w]) << "word " << w;
        ASSERT_EQ(fast, plain);
        // Exact equality: both clocks add 0.01 the same number of times in the same order.
        EXPECT_EQ(synth.InrushTime(), reference.m_fTime);
        for (int c = 0; c < kChannelCount; ++c)
            EXPECT_EQ(synth.ComputeSample(def, cal, c, 77, true, true),
                      reference.ComputeSample(c, 77, true, true));
    }
}

TEST(WaveformSynthesizer, OutlandishValuesGiveSamplesWithinRange)
{
    const double nan = std::nan("");
    const double inf = INFINITY;
    const std::vector<std::function<void(WaveformDefinition&, CalibrationTable&)>> setups = {
        [&](WaveformDefinition& d, CalibrationTable&) { d.m_fV12Angle = nan; },
        [&](WaveformDefinition& d, CalibrationTable&) { d.m_fTransientV23Angle = -inf; },
        [&](WaveformDefinition& d, CalibrationTable&) { d.m_fNormalPhase[0][3] = 1e300; },
        [&](WaveformDefinition& d, CalibrationTable&) { d.m_fNormalScale[1][0] = inf; },
        [&](WaveformDefinition& d, CalibrationTable&) { d.m_fTransientScale[4][9] = nan; },
        [&](WaveformDefinition& d, CalibrationTable&) { d.m_fNormalLevel = -1e308; },
        [&](WaveformDefinition& d, CalibrationTable&) { d.m_fMidScale = 1e300; },
        [&](WaveformDefinition& d, CalibrationTable& c) {
            d.m_wSubcycleChannelMask = 0xFFFF;
            d.m_fSubcycleDecay = nan;
            c.m_fAmplitude[0][0] = nan;
        },
        [&](WaveformDefinition& d, CalibrationTable&) {
            d.m_wSubcycleChannelMask = 0xFF;
            d.m_fFrequency = 1e-320;
            d.m_fSubcycleDelay = -inf;
            d.m_fSubcycleDuration = inf;
        },
        [&](WaveformDefinition& d, CalibrationTable& c) {
            d.m_nPreset = 7;
            c.m_nOffset[5] = -2147483647 - 1;
            c.m_fPhase[6][1] = -inf;
        },
    };
    for (std::size_t n = 0; n < setups.size(); ++n) {
        SCOPED_TRACE(n);
        Synthesis run;
        setups[n](run.m_def, run.m_cal);
        run.Recompute();
        // Points are ints converted to double, so they can never exceed the largest int even when
        // 2 × mid-scale does.
        const double top = std::min(2 * run.m_def.m_fMidScale, 2147483647.0);
        for (std::size_t w = 0; w < SentWordCount(run.m_def.m_nPreset); ++w)
            ASSERT_EQ(run.Word(w) >> 12, static_cast<int>(w % 8)) << w;
        for (const GraphEvent& e : run.m_log) {
            if (e.m_kind == GraphEvent::Point) {
                ASSERT_TRUE(e.m_fValue >= 0 && e.m_fValue <= top) << e.m_fValue;
            }
        }
    }
    // An angle that gives no finite delay leaves the channel undelayed.
    Synthesis nanAngle;
    nanAngle.m_def.m_fV1NAngle = nan;
    nanAngle.m_def.m_fV12Angle = 0;
    nanAngle.m_def.m_fV23Angle = 0;
    nanAngle.Recompute();
    // V1N is NaN, so every phase channel's sum is NaN and gives no delay. V2 then peaks at instant
    // 32, the crest of an undelayed sine.
    EXPECT_EQ(nanAngle.Sample(chV2, 32, false, false), 62000);
}

TEST(SineTable, HoldsExactlyTheSinesTheSynthesisWouldCompute)
{
    const CSineTable table;
    for (int k = 1; k <= CSineTable::kMaxHarmonic; ++k)
        for (int a = -CSineTable::kMaxStep; a <= CSineTable::kMaxStep; ++a)
            ASSERT_EQ(table.Row(k)[a], std::sin(k * (a * kSampleStepAngle))) << k << "," << a;
}

} // namespace
