// One waveform graph of the main dialog: the axes and curves in the frame the dialog gives it
// and the time labels and legend in a strip directly below that frame. The synthesis fills it
// through CGraphPointSink; the view stores the points and draws them as CWaveformGraph does.
#pragma once

#include "app/waveform_graph.h"
#include "waveform/graph_point_sink.h"
#include "waveform/waveform_definition.h"

class CGraphView : public CWaveformGraph, public CGraphPointSink
{
    Q_OBJECT

public:
    explicit CGraphView(QWidget* parent = nullptr);

    void ClearPoints() override;
    void AddPoint(int channel, double value) override;
    // Repaints at once when shown.
    void Redraw() override;

    // Covers the graph frame (in parent coordinates) and the strip below it.
    void AttachToFrame(const QRect& frame);
    // The frame: the widget less the strip at its bottom.
    QSize FrameSize() const;
    int LegendStripHeight() const { return BottomStripHeight(); }

    // Laid out, the view takes what its layout gives it: a graph of the template's frame to
    // begin with, and never so small that the curves cannot be told apart.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Around each recomputation. Before it: both views' time axes at the definition's frequency
// and, for the inrush preset, its stages, so that the synthesis draws them at once. The normal
// view holds the whole sequence with a band per stage; the transient view, which the synthesis
// leaves empty for it, shows the stages after the normal cycles (the twelve decaying and the
// two steady cycles) on the same time axis: ShowInrushStages fills it after the synthesis.
void PrepareWaveformViews(const WaveformDefinition& def, CGraphView& normal, CGraphView& transient);
void ShowInrushStages(const WaveformDefinition& def, const CGraphView& normal,
                      CGraphView& transient);
