#include "qtshared/graph_plot.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>

namespace {

struct SeriesStyle
{
    Channel channel;
    Qt::PenStyle style;
    QColor colour;
};

// Drawn in this order so that the voltages lie on top of the currents.
const std::array<SeriesStyle, kChannelCount> kDrawOrder{{
    {chI1, Qt::DotLine, QColor(0, 0, 0)},
    {chI2, Qt::DotLine, QColor(255, 0, 0)},
    {chI3, Qt::DotLine, QColor(0, 0, 255)},
    {chIN, Qt::DotLine, QColor(0, 255, 0)},
    {chV1, Qt::SolidLine, QColor(0, 0, 0)},
    {chV2, Qt::SolidLine, QColor(255, 0, 0)},
    {chV3, Qt::SolidLine, QColor(0, 0, 255)},
    {chVN, Qt::SolidLine, QColor(0, 255, 0)},
}};

constexpr int kLegendSlots = 8;

} // namespace

void CGraphPlot::AddPoint(int channel, double value)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    m_arPoints[channel].push_back(value);
}

void CGraphPlot::ClearPoints()
{
    for (std::vector<double>& series : m_arPoints)
        series.clear();
}

int CGraphPlot::LegendHeight(const QFontMetrics& metrics)
{
    return metrics.height();
}

void CGraphPlot::DrawGraph(QPainter& painter, QSize clientSize)
{
    const int height = clientSize.height();
    const int width = clientSize.width();
    painter.fillRect(QRect(QPoint(0, 0), clientSize), QColor(255, 255, 255));

    std::size_t longest = 0;
    for (const std::vector<double>& series : m_arPoints)
        longest = std::max(longest, series.size());

    m_nBottomY = height - 1;
    m_nMidY = height / 2;
    m_nWidth = width;
    m_fScaleY = static_cast<double>(height - 1) / (m_fMaxValue - m_fMinValue);
    m_fStepX = longest == 0 ? 0.0 : static_cast<double>(width) / static_cast<double>(longest);

    // The zero line in a fresh painter's pen: solid black, 1 pixel.
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), clientSize), Qt::IntersectClip);
    painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::SolidLine));
    painter.drawLine(0, m_nMidY, width, m_nMidY);
    painter.restore();

    for (const SeriesStyle& style : kDrawOrder)
        DrawSeries(painter, m_arPoints[style.channel], style.style, style.colour,
                   kChannelNames[style.channel], style.channel, clientSize);
}

void CGraphPlot::DrawSeries(QPainter& painter, const std::vector<double>& series,
                            Qt::PenStyle style, const QColor& colour, const char* label, int slot,
                            QSize clientSize)
{
    if (series.empty())
        return; // no curve and no legend entry
    painter.save();
    QPen pen(colour, 1, style);
    if (style == Qt::DotLine)
        pen.setDashPattern({3.0, 3.0}); // the dotted line of the original: 3 pixels on, 3 off
    painter.setPen(pen);
    DrawCurve(painter, series, clientSize);
    DrawLegendEntry(painter, label, slot, clientSize);
    painter.restore();
}

void CGraphPlot::DrawCurve(QPainter& painter, const std::vector<double>& series,
                           QSize clientSize) const
{
    QPolygon polyline(static_cast<int>(series.size()));
    for (std::size_t j = 0; j < series.size(); ++j) {
        const double value = std::clamp(series[j], m_fMinValue, m_fMaxValue);
        const int y = m_nBottomY - static_cast<int>(m_fScaleY * (value - m_fMinValue));
        const int x = static_cast<int>(static_cast<double>(j) * m_fStepX);
        polyline.setPoint(static_cast<int>(j), x, y);
    }
    if (polyline.size() < 2)
        return; // one point only moves the pen
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), clientSize), Qt::IntersectClip);
    painter.drawPolyline(polyline);
    painter.restore();
}

// The label in the pen's colour on a transparent background, followed by a short stretch
// of the series' line, in slot 0 ... 7 of the row below the client area.
void CGraphPlot::DrawLegendEntry(QPainter& painter, const char* label, int slot, QSize clientSize)
{
    const int slotWidth = clientSize.width() / kLegendSlots;
    const int x0 = slot * slotWidth;
    const int top = clientSize.height();
    const QString text = QString::fromLatin1(label);
    const QFontMetrics metrics = painter.fontMetrics();
    const int cx = metrics.horizontalAdvance(text);
    const int cy = metrics.height();

    const QPen linePen = painter.pen();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(QPen(linePen.color()));
    painter.drawText(QRect(x0, top, cx, cy), Qt::AlignLeft | Qt::AlignTop, text);
    painter.setPen(linePen);
    painter.drawLine(x0 + cx + 2, top + cy / 2, x0 + slotWidth - 4, top + cy / 2);
}
