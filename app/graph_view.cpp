/*
 * Implements the graph widget that the synthesis fills point by point, and the set-up of the
 * normal and transient views around each recomputation. Points go straight into the plot, and the
 * widget reaches below the dialog's frame by the legend strip's height. For the inrush preset, the
 * normal view gets a band per stage. The transient view is then filled by copying the normal
 * view's points that follow the normal cycles.
 */
#include "app/graph_view.h"

#include "app/dialog_template.h"
#include "waveform/sample_angle.h"
#include "waveform/waveform_synthesizer.h"

#include <algorithm>

CGraphView::CGraphView(QWidget* parent) : CWaveformGraph(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize CGraphView::sizeHint() const
{
    return DialogUnitSize(209, 150) + QSize(0, LegendStripHeight());
}

QSize CGraphView::minimumSizeHint() const
{
    return DialogUnitSize(150, 70) + QSize(0, LegendStripHeight());
}

void CGraphView::ClearPoints()
{
    Plot().ClearPoints();
}

void CGraphView::AddPoint(int channel, double value)
{
    Plot().AddPoint(channel, value);
}

void CGraphView::Redraw()
{
    // A shown view paints at once. A hidden view only schedules an update.
    if (isVisible())
        repaint();
    else
        update();
}

void CGraphView::AttachToFrame(const QRect& frame)
{
    // The widget grows downward by the strip's height, and FrameSize takes that height off again.
    setGeometry(frame.adjusted(0, 0, 0, LegendStripHeight()));
}

QSize CGraphView::FrameSize() const
{
    return QSize(width(), std::max(0, height() - LegendStripHeight()));
}

namespace {

// Point counts are cycles times samples per cycle. Each stage band starts where the one before it
// ends.
constexpr int kNormalPoints = kInrushNormalCycles * kSamplesPerCycle;
constexpr int kDecayingPoints = kInrushDecayingCycles * kSamplesPerCycle;
constexpr int kSteadyPoints = kInrushSteadyCycles * kSamplesPerCycle;

QString StageName(const char* name, int cycles)
{
    return QString("%1 (%2 cycles)").arg(QString::fromLatin1(name)).arg(cycles);
}

} // namespace

void PrepareWaveformViews(const WaveformDefinition& def, CGraphView& normal, CGraphView& transient)
{
    normal.SetTimeBase(def.m_fFrequency);
    if (!IsInrushPreset(def.m_nPreset)) {
        transient.SetTimeBase(def.m_fFrequency);
        normal.Plot().SetStages({});
        transient.Plot().SetStages({});
        return;
    }
    normal.Plot().SetStages({
        {0, kNormalPoints, StageName("Normal", kInrushNormalCycles)},
        {kNormalPoints, kDecayingPoints, StageName("Decaying", kInrushDecayingCycles)},
        {kNormalPoints + kDecayingPoints, kSteadyPoints, StageName("Steady", kInrushSteadyCycles)},
    });
    // The transient axis is given kNormalPoints as well, so its stages keep the times they have in
    // the normal view.
    transient.SetTimeBase(def.m_fFrequency, kNormalPoints);
    transient.Plot().SetStages({
        {0, kDecayingPoints, StageName("Decaying", kInrushDecayingCycles)},
        {kDecayingPoints, kSteadyPoints, StageName("Steady", kInrushSteadyCycles)},
    });
}

void ShowInrushStages(const WaveformDefinition& def, const CGraphView& normal,
                      CGraphView& transient)
{
    if (!IsInrushPreset(def.m_nPreset))
        return;
    transient.ClearPoints();
    for (int c = 0; c < kChannelCount; ++c) {
        const std::vector<double>& sequence = normal.Plot().Points(c);
        // Copying starts at the first point after the normal cycles, so the transient view begins
        // with the first decaying sample.
        for (std::size_t j = kNormalPoints; j < sequence.size(); ++j)
            transient.AddPoint(c, sequence[j]);
    }
    transient.Redraw();
}
