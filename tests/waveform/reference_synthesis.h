// The synthesis written the plain way: sin() for every harmonic term of every sample, the
// angle of every term computed afresh. Slow on purpose; the product's synthesizer must give
// exactly the same words and points, and the benchmark measures how much faster it is.
#pragma once

#include "waveform/calibration_table.h"
#include "waveform/graph_point_sink.h"
#include "waveform/waveform_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The plain evaluation keeps its own 16384-word block and inrush time as public fields so the
// tests can compare them directly. It holds the definition and the calibration by reference, so
// both must outlive it.
class CReferenceSynthesis
{
public:
    CReferenceSynthesis(const WaveformDefinition& def, const CalibrationTable& cal)
        : m_def(def), m_cal(cal)
    {
    }

    std::vector<std::uint16_t> m_arWords = std::vector<std::uint16_t>(16384, 0);
    double m_fTime = 0.0;

    // The channel's angle sum, written out here rather than taken from the product, so that a
    // wrong offset in the product shows as a difference.
    double Offset(int c, bool transient) const
    {
        const WaveformDefinition& d = m_def;
        const double v1n = transient ? d.m_fTransientV1NAngle : d.m_fV1NAngle;
        const double v12 = transient ? d.m_fTransientV12Angle : d.m_fV12Angle;
        const double v23 = transient ? d.m_fTransientV23Angle : d.m_fV23Angle;
        switch (c) {
        case chV1:
            return v1n;
        case chV2:
            return v1n + v12;
        case chV3:
            return v1n + v12 + v23;
        case chI1:
            return v1n + (transient ? d.m_fTransientVI1Angle : d.m_fVI1Angle);
        case chI2:
            return v1n + v12 + (transient ? d.m_fTransientVI2Angle : d.m_fVI2Angle);
        case chI3:
            return v1n + v12 + v23 + (transient ? d.m_fTransientVI3Angle : d.m_fVI3Angle);
        default:
            return 0.0;
        }
    }

    // Turns the angle sum into whole steps of delay, truncated. With the defaults V2 gets 120 ×
    // 128 / 360 = 42.67, so 42, and V3 gets 85. VN and IN take no delay at all.
    double SampleAngle(int c, int i, bool transient, double x) const
    {
        std::int64_t a = i;
        if (c != chVN && c != chIN) {
            const double d = Offset(c, transient) + x;
            // floor keeps the remainder in 0..360: -30 becomes 330, which is 117 steps. A sum a
            // hair below 0 rounds to exactly 360, a full cycle of 128 steps.
            const double r = d - std::floor(d / 360) * 360;
            const double steps = r * 128 / 360;
            // A NaN fails the comparison and huge values exceed the bound, so both count as no
            // delay.
            const std::int64_t shift =
                std::fabs(steps) < 4611686018427387904.0 ? static_cast<std::int64_t>(steps) : 0;
            a = i - shift;
        }
        // The remainder keeps the sign of a, so instant 21 delayed by 117 gives -96, not 32; that
        // exact angle is what the sines are compared on.
        a = a % 128;
        return a * 0.04908738521234052;
    }

    int ComputeSample(int c, int i, bool transient, bool calibrated) const
    {
        const HarmonicArray& scale = transient ? m_def.m_fTransientScale : m_def.m_fNormalScale;
        const HarmonicArray& phase = transient ? m_def.m_fTransientPhase : m_def.m_fNormalPhase;
        const double m = (transient ? m_def.m_fTransientLevel : m_def.m_fNormalLevel) * 3;
        double sum = 0;
        for (int k = 1; k <= 64; ++k) {
            const int s = k - 1;
            double x = phase[c][s];
            if (calibrated)
                x = x + m_cal.m_fPhase[c][s];
            const double theta = SampleAngle(c, i, transient, x);
            const double g = calibrated ? m_cal.m_fAmplitude[c][s] : 1;
            // Kept in this grouping and order because floating-point sums depend on order and the
            // product must match bit for bit.
            sum = std::sin(k * theta) * (scale[c][s] * m) * g + sum;
        }
        if (transient) {
            // Preset 7 decays the channels from chI1 on by exp(-t/10) and never adds the burst.
            // Other presets add the burst only where the channel's mask bit is set.
            if (m_def.m_nPreset == 7) {
                if (c >= chI1)
                    sum = std::exp(m_fTime / -10) * sum;
            } else if ((m_def.m_wSubcycleChannelMask >> c) & 1) {
                sum = AddBurst(i, m, sum);
            }
        }
        const double offset = calibrated ? m_cal.m_nOffset[c] : 0;
        const double r = offset + (m_def.m_fMidScale + sum);
        // The clamp comes after the offset, so 77000 - 30000 gives 47000. For a NaN r, std::min
        // returns 2 × mid-scale; a NaN mid-scale is caught by the isnan test.
        const double v = r < 0 ? 0 : std::min(2 * m_def.m_fMidScale, r);
        return std::isnan(v) ? 0 : static_cast<int>(v);
    }

    // The views are called in a fixed order: the normal view is emptied, filled and redrawn, then
    // the transient view. Preset 7 puts sixteen cycles into the normal view: two plain, twelve
    // with the clock running and two at the final envelope. It leaves the transient view empty.
    // Other presets write 2048 words.
    void Recompute(const ChannelShowFlags& show, CGraphPointSink& normal,
                   CGraphPointSink& transient)
    {
        m_fTime = 0;
        std::size_t n = 0;
        normal.ClearPoints();
        if (m_def.m_nPreset == 7) {
            for (int cycle = 0; cycle < 16; ++cycle)
                Cycle(show, cycle >= 2, cycle >= 2 && cycle < 14, normal, n);
            normal.Redraw();
            transient.ClearPoints();
            transient.Redraw();
            return;
        }
        Cycle(show, false, false, normal, n);
        normal.Redraw();
        transient.ClearPoints();
        Cycle(show, true, false, transient, n);
        transient.Redraw();
    }

private:
    // tau is the time of instant i, one 128th of a period per instant. The window opens after
    // delay burst periods, lasts duration periods and includes both ends. At 60 Hz with 1000 Hz,
    // delay 3.5 and duration 0.5, it spans instants 26.88 to 30.72, so 27 to 30.
    double AddBurst(int i, double m, double sum) const
    {
        const double f0 = m_def.m_fFrequency;
        const double fs = m_def.m_fSubcycleFrequency;
        const double tau = (0.0078125 / f0) * i;
        const double start = m_def.m_fSubcycleDelay / fs;
        const double end = (1 / fs) * m_def.m_fSubcycleDuration + start;
        // Negated so that a NaN tau or a NaN window edge falls outside the window.
        if (!(tau >= start && tau <= end))
            return sum;
        const double v = fs / f0;
        double d = std::sin((i % 128) * 0.04908738521234052 * v) * (m_def.m_fSubcycleAmplitude * m);
        if (m_def.m_fSubcycleDecay > 0) {
            // A linear ramp from 1 at the window's first instant to 0 after decay burst periods,
            // clamped; a NaN decay leaves d NaN and the isfinite test drops it.
            double w =
                1 - (i - m_def.m_fSubcycleDelay / v * 128) / (m_def.m_fSubcycleDecay / v * 128);
            w = w < 0 ? 0 : (w > 1 ? 1 : w);
            d = d * w;
        }
        return std::isfinite(d) ? d + sum : sum;
    }

    // Each word holds the channel in its top 4 bits and the calibrated value shifted right by 4:
    // 32000 on channel 0 gives 2000, 0x07D0. Words are written whatever the show flags say.
    void Cycle(const ChannelShowFlags& show, bool transient, bool advance, CGraphPointSink& view,
               std::size_t& n)
    {
        for (int i = 0; i < 128; ++i) {
            for (int c = 0; c < 8; ++c) {
                const int value = ComputeSample(c, i, transient, true);
                m_arWords[n++] = static_cast<std::uint16_t>(
                    (c << 12) | (static_cast<std::uint16_t>(value) >> 4));
                if (show.IsChannelShown(c))
                    view.AddPoint(c, ComputeSample(c, i, transient, false));
            }
            if (advance)
                m_fTime = m_fTime + 0.01;
        }
    }

    const WaveformDefinition& m_def;
    const CalibrationTable& m_cal;
};
