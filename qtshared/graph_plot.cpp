#include "qtshared/graph_plot.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>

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
constexpr double kReferenceWidth = 4.0; // pixels: wide enough to show under the series' line
const QColor kGridColour(222, 222, 222);
const QColor kStageColours[2] = {QColor(255, 255, 255), QColor(226, 234, 250)};
const QColor kStageTextColour(90, 90, 110);

// A span of at least `smallest` (or the whole one when that is smaller) inside lo ... hi.
void FitInto(double& first, double& last, double lo, double hi, double smallest)
{
    const double whole = hi - lo;
    if (!std::isfinite(first) || !std::isfinite(last) || last < first) {
        first = lo;
        last = hi;
        return;
    }
    const double span = std::clamp(last - first, std::min(smallest, whole), whole);
    const double centre = (first + last) / 2;
    first = std::clamp(centre - span / 2, lo, hi - span);
    last = first + span;
}

GraphWindow FitWindow(GraphWindow window, const GraphWindow& whole)
{
    FitInto(window.m_fFirst, window.m_fLast, whole.m_fFirst, whole.m_fLast,
            CGraphPlot::kMinimumPoints);
    FitInto(window.m_fMin, window.m_fMax, whole.m_fMin, whole.m_fMax, CGraphPlot::kMinimumCounts);
    return window;
}

} // namespace

QPen ChannelPen(int channel)
{
    for (const SeriesStyle& series : kDrawOrder)
        if (series.channel == channel)
            return QPen(series.colour, 1.0, series.style);
    return QPen();
}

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
    for (std::vector<double>& series : m_arReference)
        series.clear();
}

void CGraphPlot::SetReferenceCurve(int channel, std::vector<double> points)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    m_arReference[channel] = std::move(points);
}

std::size_t CGraphPlot::LongestSeries() const
{
    std::size_t longest = 0;
    for (const std::vector<double>& series : m_arPoints)
        longest = std::max(longest, series.size());
    return longest;
}

GraphWindow CGraphPlot::WholeWindow() const
{
    return {0.0, static_cast<double>(LongestSeries()), m_fMinValue, m_fMaxValue};
}

GraphWindow CGraphPlot::Window() const
{
    // A window kept from a longer sequence (the inrush preset before another) shrinks to what
    // the series hold now.
    return m_window ? FitWindow(*m_window, WholeWindow()) : WholeWindow();
}

void CGraphPlot::SetWindow(const GraphWindow& window)
{
    m_window = FitWindow(window, WholeWindow());
    if (*m_window == WholeWindow())
        m_window.reset();
}

void CGraphPlot::ResetWindow()
{
    m_window.reset();
}

void CGraphPlot::SetGridLines(std::vector<double> values, std::vector<double> points)
{
    m_arGridValues = std::move(values);
    m_arGridPoints = std::move(points);
}

void CGraphPlot::SetStages(std::vector<GraphStage> stages)
{
    m_arStages = std::move(stages);
}

double CGraphPlot::XOfPoint(double point, QSize clientSize) const
{
    const GraphWindow window = Window();
    const double span = window.m_fLast - window.m_fFirst;
    return span <= 0 ? 0.0 : (point - window.m_fFirst) * clientSize.width() / span;
}

double CGraphPlot::YOfValue(double value, QSize clientSize) const
{
    const GraphWindow window = Window();
    const double scale = (clientSize.height() - 1) / (window.m_fMax - window.m_fMin);
    return (clientSize.height() - 1) - scale * (value - window.m_fMin);
}

double CGraphPlot::PointAtX(double x, QSize clientSize) const
{
    const GraphWindow window = Window();
    if (clientSize.width() <= 0)
        return window.m_fFirst;
    return window.m_fFirst + x * (window.m_fLast - window.m_fFirst) / clientSize.width();
}

double CGraphPlot::ValueAtY(double y, QSize clientSize) const
{
    const GraphWindow window = Window();
    if (clientSize.height() <= 1)
        return window.m_fMin;
    const double scale = (window.m_fMax - window.m_fMin) / (clientSize.height() - 1);
    return window.m_fMin + ((clientSize.height() - 1) - y) * scale;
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

    const GraphWindow window = Window();
    const double pointSpan = window.m_fLast - window.m_fFirst;
    m_nBottomY = height - 1;
    m_nWidth = width;
    m_fScaleY = static_cast<double>(height - 1) / (window.m_fMax - window.m_fMin);
    m_fStepX = pointSpan <= 0 ? 0.0 : static_cast<double>(width) / pointSpan;
    // The whole picture keeps the zero line on the middle row whatever rounding the scale has.
    m_nMidY =
        IsZoomed()
            ? static_cast<int>(std::floor(YOfValue((m_fMinValue + m_fMaxValue) / 2, clientSize)))
            : height / 2;

    DrawStages(painter, clientSize);
    DrawGrid(painter, clientSize);

    // The zero line in a fresh painter's pen: solid black, 1 pixel.
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), clientSize), Qt::IntersectClip);
    painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::SolidLine));
    painter.drawLine(0, m_nMidY, width, m_nMidY);
    painter.restore();

    DrawReferenceCurves(painter, clientSize);
    for (const SeriesStyle& style : kDrawOrder)
        DrawSeries(painter, m_arPoints[style.channel], style.style, style.colour,
                   kChannelNames[style.channel], style.channel, clientSize);
    DrawStageNames(painter, clientSize);
}

void CGraphPlot::DrawStages(QPainter& painter, QSize clientSize) const
{
    if (m_arStages.empty())
        return;
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), clientSize), Qt::IntersectClip);
    for (std::size_t i = 0; i < m_arStages.size(); ++i) {
        const GraphStage& stage = m_arStages[i];
        const int left = static_cast<int>(std::floor(XOfPoint(stage.m_nFirst, clientSize)));
        const int right =
            static_cast<int>(std::floor(XOfPoint(stage.m_nFirst + stage.m_nCount, clientSize)));
        const QRect band(left, 0, right - left, clientSize.height());
        painter.fillRect(band, kStageColours[i % 2]);
        painter.setPen(QPen(kStageTextColour, 1, Qt::DashLine));
        if (i > 0)
            painter.drawLine(left, 0, left, clientSize.height());
    }
    painter.restore();
}

// Over the curves, each on a white ground, so that dense cycles never hide a stage's name.
void CGraphPlot::DrawStageNames(QPainter& painter, QSize clientSize) const
{
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), clientSize), Qt::IntersectClip);
    const QFontMetrics metrics = painter.fontMetrics();
    for (const GraphStage& stage : m_arStages) {
        // A stage that begins left of a zoomed window keeps its name in view.
        const int left =
            std::max(0, static_cast<int>(std::floor(XOfPoint(stage.m_nFirst, clientSize))));
        const int right =
            static_cast<int>(std::floor(XOfPoint(stage.m_nFirst + stage.m_nCount, clientSize)));
        const QString name = metrics.elidedText(stage.m_strName, Qt::ElideRight, right - left - 8);
        if (name.isEmpty())
            continue;
        const QRect box(left + 2, 1, metrics.horizontalAdvance(name) + 4, metrics.height());
        painter.fillRect(box, QColor(255, 255, 255));
        painter.setPen(kStageTextColour);
        painter.drawText(box, Qt::AlignCenter, name);
    }
    painter.restore();
}

void CGraphPlot::DrawGrid(QPainter& painter, QSize clientSize) const
{
    if (m_arGridValues.empty() && m_arGridPoints.empty())
        return;
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), clientSize), Qt::IntersectClip);
    painter.setPen(QPen(kGridColour, 1, Qt::SolidLine));
    for (const double value : m_arGridValues) {
        const int y = static_cast<int>(std::floor(YOfValue(value, clientSize)));
        painter.drawLine(0, y, clientSize.width(), y);
    }
    for (const double point : m_arGridPoints) {
        const int x = static_cast<int>(std::floor(XOfPoint(point, clientSize)));
        painter.drawLine(x, 0, x, clientSize.height());
    }
    painter.restore();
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

void CGraphPlot::DrawReferenceCurves(QPainter& painter, QSize clientSize) const
{
    for (const SeriesStyle& style : kDrawOrder) {
        if (m_arReference[style.channel].empty())
            continue;
        painter.save();
        // Black would stay black when lightened: its tint is a grey.
        const QColor tint =
            style.colour == QColor(0, 0, 0) ? QColor(170, 170, 170) : style.colour.lighter(170);
        painter.setPen(QPen(tint, kReferenceWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        DrawCurve(painter, m_arReference[style.channel], clientSize);
        painter.restore();
    }
}

void CGraphPlot::DrawCurve(QPainter& painter, const std::vector<double>& series,
                           QSize clientSize) const
{
    // Values beyond the word's range lie on the whole picture's edges; a zoomed window clips
    // what lies outside it.
    const GraphWindow window = Window();
    QPolygon polyline(static_cast<int>(series.size()));
    for (std::size_t j = 0; j < series.size(); ++j) {
        const double value = std::clamp(series[j], m_fMinValue, m_fMaxValue);
        const int y =
            m_nBottomY - static_cast<int>(std::floor(m_fScaleY * (value - window.m_fMin)));
        const int x =
            static_cast<int>(std::floor((static_cast<double>(j) - window.m_fFirst) * m_fStepX));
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
void CGraphPlot::DrawLegendEntry(QPainter& painter, const char* label, int slot,
                                 QSize clientSize) const
{
    const int slotWidth = clientSize.width() / kLegendSlots;
    const int x0 = slot * slotWidth;
    const int top = clientSize.height() + m_nLegendOffset;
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
