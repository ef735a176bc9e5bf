// One waveform graph of the main dialog: the curves in the frame the dialog gives it and the
// legend in a strip directly below that frame. The synthesis fills it through
// CGraphPointSink; the view only stores points and draws them with CGraphPlot.
#pragma once

#include "qtshared/graph_plot.h"
#include "waveform/graph_point_sink.h"

#include <QWidget>

class CGraphView : public QWidget, public CGraphPointSink
{
    Q_OBJECT

public:
    explicit CGraphView(QWidget* parent = nullptr);

    void ClearPoints() override;
    void AddPoint(int channel, double value) override;
    // Repaints at once when shown.
    void Redraw() override;

    // Covers the graph frame (in parent coordinates) and the legend strip below it.
    void AttachToFrame(const QRect& frame);
    // The curves' area: the widget less the legend strip at its bottom.
    QSize FrameSize() const;
    int LegendStripHeight() const;

    const CGraphPlot& Plot() const { return m_plot; }

    // Laid out, the view takes what its layout gives it: a graph of the template's frame to
    // begin with, and never so small that the curves cannot be told apart.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CGraphPlot m_plot;
};
