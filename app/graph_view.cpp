#include "app/graph_view.h"

#include "app/dialog_template.h"

#include <QPainter>

#include <algorithm>

CGraphView::CGraphView(QWidget* parent) : QWidget(parent)
{
    // The strip takes the dialog's background; the frame is painted whole on every paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize CGraphView::sizeHint() const
{
    return DialogUnitSize(209, 150) + QSize(0, LegendStripHeight());
}

QSize CGraphView::minimumSizeHint() const
{
    return DialogUnitSize(120, 60) + QSize(0, LegendStripHeight());
}

void CGraphView::ClearPoints()
{
    m_plot.ClearPoints();
}

void CGraphView::AddPoint(int channel, double value)
{
    m_plot.AddPoint(channel, value);
}

void CGraphView::Redraw()
{
    if (isVisible())
        repaint();
    else
        update();
}

void CGraphView::AttachToFrame(const QRect& frame)
{
    setGeometry(frame.adjusted(0, 0, 0, LegendStripHeight()));
}

QSize CGraphView::FrameSize() const
{
    return QSize(width(), std::max(0, height() - LegendStripHeight()));
}

int CGraphView::LegendStripHeight() const
{
    return CGraphPlot::LegendHeight(fontMetrics());
}

void CGraphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    m_plot.DrawGraph(painter, FrameSize());
}
