#include "app/waveform_graph.h"

#include "app/number_text_qt.h"
#include "measure/waveform_measurement.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QToolTip>
#include <QWheelEvent>

#ifdef QUARVEX_HAVE_SVG
#include <QSvgGenerator>
#endif

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWheelZoomStep = 1.25; // per notch of the wheel
constexpr int kTickLength = 4;          // pixels
const QColor kAreaFrame(160, 160, 160);

// Ticks at 1, 2 or 5 times a power of ten, at most `count` of them over the span.
double NiceStep(double span, int count)
{
    const double raw = span / std::max(1, count);
    if (!(raw > 0) || !std::isfinite(raw))
        return 0.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double multiple : {1.0, 2.0, 5.0})
        if (multiple * magnitude >= raw)
            return multiple * magnitude;
    return 10.0 * magnitude;
}

std::vector<double> Ticks(double lo, double hi, double step)
{
    std::vector<double> ticks;
    if (!(step > 0))
        return ticks;
    const double first = std::ceil(lo / step - 1e-9);
    for (double k = first; k * step <= hi + step * 1e-9; k += 1.0)
        ticks.push_back(k * step == 0.0 ? 0.0 : k * step); // no "-0"
    return ticks;
}

int DecimalsOf(double step)
{
    return step > 0 ? std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))) : 0;
}

// The sample value at which a channel reads `physical` volts or amperes: the measurement's
// scale is linear, so two of its values fix it.
double SampleOfPhysical(double physical, int channel, const GraphWindow& whole)
{
    const double lo = PhysicalValue(whole.m_fMin, channel);
    const double hi = PhysicalValue(whole.m_fMax, channel);
    return whole.m_fMin + (physical - lo) / (hi - lo) * (whole.m_fMax - whole.m_fMin);
}

QString ReadingText(double value, int channel)
{
    const int decimals = channel >= chI1 ? 1 : 2;
    return FixedText(value, decimals) + " " + QString::fromLatin1(ChannelUnit(channel));
}

QString DefaultSaveName(QWidget* parent)
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Save Graph As"), QString(),
                                                CWaveformGraph::FileFilter(), &filter);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!path.isEmpty() && suffix != "png" && suffix != "svg")
        path += filter.contains("svg") ? ".svg" : ".png";
    return path;
}

} // namespace

CWaveformGraph::CWaveformGraph(QWidget* parent) : QWidget(parent), m_fnSaveName(DefaultSaveName)
{
    // The area around the curves takes the window's background; all of it is painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
}

void CWaveformGraph::SetTimeBase(double frequency, int firstPoint)
{
    m_fFrequency = frequency;
    m_nFirstPoint = firstPoint;
}

std::optional<double> CWaveformGraph::TimeOfPoint(double point) const
{
    if (!(m_fFrequency > 0) || !std::isfinite(m_fFrequency))
        return std::nullopt;
    return (point + m_nFirstPoint) * 1000.0 / (kSamplesPerCycle * m_fFrequency);
}

CWaveformGraph::Margins CWaveformGraph::AxisMargins() const
{
    const QFontMetrics metrics = fontMetrics();
    Margins margins;
    margins.m_nLeft = metrics.horizontalAdvance("-888.8 V") + kTickLength + 4;
    margins.m_nRight = metrics.horizontalAdvance("-8888 A") + kTickLength + 4;
    margins.m_nTop = metrics.height() / 2 + 1;
    margins.m_nBottom = BottomStripHeight();
    return margins;
}

int CWaveformGraph::BottomStripHeight() const
{
    return kTickLength + fontMetrics().height() + CGraphPlot::LegendHeight(fontMetrics());
}

QRect CWaveformGraph::PlotAreaOf(QSize size) const
{
    const Margins m = AxisMargins();
    return QRect(m.m_nLeft, m.m_nTop, std::max(1, size.width() - m.m_nLeft - m.m_nRight),
                 std::max(2, size.height() - m.m_nTop - m.m_nBottom));
}

QRect CWaveformGraph::PlotArea() const
{
    return PlotAreaOf(size());
}

void CWaveformGraph::PaintGraph(QPainter& painter, QSize size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), palette().window());
    const QRect area = PlotAreaOf(size);
    painter.setFont(font());
    // The grid follows the volt ticks and the time ticks; the ampere axis has ticks only.
    std::vector<double> gridValues = DrawValueAxis(painter, area, chV1, true);
    DrawValueAxis(painter, area, chI1, false);
    m_plot.SetGridLines(std::move(gridValues), DrawTimeAxis(painter, area));
    painter.save();
    painter.translate(area.topLeft());
    m_plot.SetLegendOffset(kTickLength + fontMetrics().height());
    m_plot.DrawGraph(painter, area.size());
    painter.restore();
    painter.setPen(kAreaFrame);
    painter.drawRect(area.adjusted(-1, -1, 0, 0));
}

std::vector<double> CWaveformGraph::DrawValueAxis(QPainter& painter, const QRect& area, int channel,
                                                  bool left)
{
    const GraphWindow window = m_plot.Window();
    const GraphWindow whole = m_plot.WholeWindow();
    const double lo = PhysicalValue(window.m_fMin, channel);
    const double hi = PhysicalValue(window.m_fMax, channel);
    const int rows = area.height() / (3 * fontMetrics().height());
    const double step = NiceStep(hi - lo, std::max(2, rows));
    const int decimals = DecimalsOf(step);
    const QString unit = QString::fromLatin1(ChannelUnit(channel));
    std::vector<double> gridValues;
    painter.setPen(palette().color(QPalette::WindowText));
    const int textHeight = fontMetrics().height();
    for (const double tick : Ticks(lo, hi, step)) {
        const double value = SampleOfPhysical(tick, channel, whole);
        gridValues.push_back(value);
        const int y =
            area.top() + static_cast<int>(std::floor(m_plot.YOfValue(value, area.size())));
        const QString text = FixedText(tick, decimals) + " " + unit;
        // A label that would reach into the time labels' row keeps its tick only.
        const bool labelled = y + textHeight / 2 <= area.bottom() + kTickLength;
        if (left) {
            painter.drawLine(area.left() - kTickLength - 1, y, area.left() - 1, y);
            if (labelled)
                painter.drawText(
                    QRect(0, y - textHeight / 2, area.left() - kTickLength - 3, textHeight),
                    Qt::AlignRight | Qt::AlignVCenter, text);
        } else {
            painter.drawLine(area.right() + 1, y, area.right() + kTickLength, y);
            if (labelled)
                painter.drawText(QRect(area.right() + kTickLength + 3, y - textHeight / 2,
                                       width() + area.width(), textHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    return gridValues;
}

std::vector<double> CWaveformGraph::DrawTimeAxis(QPainter& painter, const QRect& area)
{
    const GraphWindow window = m_plot.Window();
    if (window.m_fLast <= window.m_fFirst)
        return {};
    // Milliseconds when the frequency is known, else instants (128 a cycle).
    const bool inTime = TimeOfPoint(0).has_value();
    const double perPoint = inTime ? *TimeOfPoint(1) - *TimeOfPoint(0) : 1.0;
    const double lo = inTime ? *TimeOfPoint(window.m_fFirst) : window.m_fFirst + m_nFirstPoint;
    const double hi = inTime ? *TimeOfPoint(window.m_fLast) : window.m_fLast + m_nFirstPoint;
    const QString unit = inTime ? "ms" : "instant";
    const QFontMetrics metrics = fontMetrics();
    const int labelWidth = metrics.horizontalAdvance("8888.88") + 3 * metrics.averageCharWidth();
    const double step = NiceStep(hi - lo, std::max(1, area.width() / labelWidth));
    const int decimals = DecimalsOf(step);
    std::vector<double> gridPoints;
    painter.setPen(palette().color(QPalette::WindowText));
    const int top = area.bottom() + 1;
    for (const double tick : Ticks(lo, hi, step)) {
        const double point = tick / perPoint - m_nFirstPoint;
        gridPoints.push_back(point);
        const int x =
            area.left() + static_cast<int>(std::floor(m_plot.XOfPoint(point, area.size())));
        painter.drawLine(x, top, x, top + kTickLength);
        painter.drawText(QRect(x - labelWidth / 2, top + kTickLength, labelWidth, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, FixedText(tick, decimals));
    }
    painter.drawText(QRect(area.right() + kTickLength + 3, top + kTickLength,
                           metrics.horizontalAdvance(unit) + 2, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, unit);
    return gridPoints;
}

QString CWaveformGraph::ReadoutAt(QPoint position) const
{
    const QRect area = PlotArea();
    const std::size_t count = m_plot.LongestSeries();
    if (count == 0 || !area.contains(position))
        return {};
    const double at = m_plot.PointAtX(position.x() - area.left(), area.size());
    const auto point = static_cast<std::size_t>(
        std::clamp<double>(std::round(at), 0.0, static_cast<double>(count - 1)));
    const std::optional<double> time = TimeOfPoint(static_cast<double>(point));
    QString text = time
                       ? "t = " + FixedText(*time, 3) + " ms"
                       : QString("instant %1").arg(point + static_cast<std::size_t>(m_nFirstPoint));
    for (int c = 0; c < kChannelCount; ++c) {
        const std::vector<double>& series = m_plot.Points(c);
        if (point < series.size())
            text += "\n" + QString::fromLatin1(kChannelNames[c]) + "  " +
                    ReadingText(PhysicalValue(series[point], c), c);
    }
    return text;
}

void CWaveformGraph::ZoomAt(QPoint position, double factor, Qt::Orientations orientations)
{
    if (!(factor > 0))
        return;
    const QRect area = PlotArea();
    GraphWindow window = m_plot.Window();
    if (orientations & Qt::Horizontal) {
        const double anchor = m_plot.PointAtX(position.x() - area.left(), area.size());
        window.m_fFirst = anchor - (anchor - window.m_fFirst) / factor;
        window.m_fLast = anchor + (window.m_fLast - anchor) / factor;
    }
    if (orientations & Qt::Vertical) {
        const double anchor = m_plot.ValueAtY(position.y() - area.top(), area.size());
        window.m_fMin = anchor - (anchor - window.m_fMin) / factor;
        window.m_fMax = anchor + (window.m_fMax - anchor) / factor;
    }
    m_plot.SetWindow(window);
    update();
}

void CWaveformGraph::ShowWholeGraph()
{
    m_plot.ResetWindow();
    update();
}

bool CWaveformGraph::CanSaveSvg()
{
#ifdef QUARVEX_HAVE_SVG
    return true;
#else
    return false;
#endif
}

QString CWaveformGraph::FileFilter()
{
    return CanSaveSvg() ? QStringLiteral("PNG image (*.png);;SVG image (*.svg)")
                        : QStringLiteral("PNG image (*.png)");
}

bool CWaveformGraph::SaveGraph(const QString& path, QString& error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().compare("svg", Qt::CaseInsensitive) == 0) {
#ifdef QUARVEX_HAVE_SVG
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size());
        svg.setViewBox(QRect(QPoint(0, 0), size()));
        svg.setTitle("Quarvex waveform graph");
        QPainter painter(&svg);
        PaintGraph(painter, size());
#else
        error = "This build cannot write SVG files; choose a name ending in .png.";
        return false;
#endif
    } else {
        QImage image(size(), QImage::Format_RGB32);
        {
            QPainter painter(&image);
            PaintGraph(painter, size());
        }
        if (!image.save(&buffer, "PNG")) {
            error = "The graph could not be made into a PNG picture.";
            return false;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error =
            QString("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

void CWaveformGraph::SaveGraphAs()
{
    const QString path = m_fnSaveName(this);
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveGraph(path, error))
        QMessageBox::warning(this, tr("Save Graph As"), error);
}

QMenu* CWaveformGraph::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(tr("Save Graph As..."), this, &CWaveformGraph::SaveGraphAs);
    QAction* whole = menu->addAction(tr("Show Whole Graph"), this, &CWaveformGraph::ShowWholeGraph);
    whole->setShortcut(QKeySequence(Qt::Key_Home));
    whole->setEnabled(m_plot.IsZoomed());
    return menu;
}

void CWaveformGraph::ShowReadout(QPoint position)
{
    const QString readout = ReadoutAt(position);
    if (readout.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(position), readout, this, PlotArea());
}

bool CWaveformGraph::event(QEvent* event)
{
    // Resting the mouse on the curves shows the readout; elsewhere what the graph is and how
    // to work it.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (!ReadoutAt(help->pos()).isEmpty()) {
            ShowReadout(help->pos());
        } else {
            const QString own = toolTip().isEmpty() ? QString() : toolTip() + "\n";
            QToolTip::showText(help->globalPos(), own + UsageText(), this);
        }
        return true;
    }
    return QWidget::event(event);
}

QString CWaveformGraph::UsageText()
{
    return tr("Wheel: zoom the time; Ctrl+wheel: zoom the values; drag: move; Home or double "
              "click: the whole graph; right click: Save Graph As...");
}

void CWaveformGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintGraph(painter, size());
}

void CWaveformGraph::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    // The wheel stretches time; with Ctrl it stretches the values.
    const Qt::Orientations orientations =
        event->modifiers() & Qt::ControlModifier ? Qt::Vertical : Qt::Horizontal;
    ZoomAt(event->position().toPoint(), std::pow(kWheelZoomStep, notches), orientations);
    event->accept();
}

void CWaveformGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !PlotArea().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragStart = event->position().toPoint();
    m_dragWindow = m_plot.Window();
    setCursor(Qt::ClosedHandCursor);
}

void CWaveformGraph::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (m_dragStart && (event->buttons() & Qt::LeftButton)) {
        // The picture follows the mouse: dragging right shows earlier points.
        const QRect area = PlotArea();
        const QPoint moved = position - *m_dragStart;
        const double pointsPerPixel =
            (m_dragWindow.m_fLast - m_dragWindow.m_fFirst) / std::max(1, area.width());
        const double valuesPerPixel =
            (m_dragWindow.m_fMax - m_dragWindow.m_fMin) / std::max(1, area.height() - 1);
        GraphWindow window = m_dragWindow;
        window.m_fFirst -= moved.x() * pointsPerPixel;
        window.m_fLast -= moved.x() * pointsPerPixel;
        window.m_fMin += moved.y() * valuesPerPixel;
        window.m_fMax += moved.y() * valuesPerPixel;
        m_plot.SetWindow(window);
        update();
    }
    ShowReadout(position);
}

void CWaveformGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragStart) {
        m_dragStart.reset();
        setCursor(Qt::CrossCursor);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CWaveformGraph::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ShowWholeGraph();
    else
        QWidget::mouseDoubleClickEvent(event);
}

void CWaveformGraph::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        ShowWholeGraph();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CWaveformGraph::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
