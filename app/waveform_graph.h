// A waveform graph the operator works with: CGraphPlot's curves framed by axes in volts (left),
// amperes (right) and milliseconds (below) with a grid; the wheel zooms, a drag pans, Home or
// a double click shows the whole picture again; the time and each channel's value under the
// mouse show in a tooltip; "Save Graph As..." writes the picture to a PNG or SVG file. The
// main window's graphs and the Measurements window's cycle plots are this widget.
#pragma once

#include "qtshared/graph_plot.h"

#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

class CWaveformGraph : public QWidget
{
    Q_OBJECT

public:
    explicit CWaveformGraph(QWidget* parent = nullptr);

    CGraphPlot& Plot() { return m_plot; }
    const CGraphPlot& Plot() const { return m_plot; }

    // The fundamental the points were built for (128 points a cycle) and where the first
    // point lies in its sequence, for the time axis. A frequency that is not a positive
    // number leaves the axis in instants.
    void SetTimeBase(double frequency, int firstPoint = 0);
    // Milliseconds from the start of the sequence to point position p; none without a
    // frequency.
    std::optional<double> TimeOfPoint(double point) const;

    // The curves' area in widget coordinates.
    QRect PlotArea() const;
    // Everything below the curves: the time labels and the legend.
    int BottomStripHeight() const;

    // What the cursor readout says at a widget position: the time and every drawn channel's
    // value at the nearest point, one per line; empty outside the curves' area or without
    // points.
    QString ReadoutAt(QPoint position) const;

    // Zooms by the factor (above 1 in, below 1 out) about a widget position, in time,
    // values or both.
    void ZoomAt(QPoint position, double factor, Qt::Orientations orientations);
    void ShowWholeGraph();

    // Writes the picture as the widget shows it: SVG for a name ending in ".svg", PNG
    // otherwise. The file is replaced only once the whole picture is written; false with the
    // reason in `error` when it cannot be.
    bool SaveGraph(const QString& path, QString& error);
    static bool CanSaveSvg();
    // The file dialog's filter: PNG, and SVG when it can be written.
    static QString FileFilter();

    // The context menu: "Save Graph As..." and "Show Whole Graph".
    QMenu* CreateContextMenu(QWidget* parent);
    // Asks for the file to save to; empty when the operator cancels. Tests replace it.
    using SaveNameFn = std::function<QString(QWidget* parent)>;
    void SetSaveNameFn(SaveNameFn fn) { m_fnSaveName = std::move(fn); }
    void SaveGraphAs();

    // How the mouse and keys work the graph, for its tooltip.
    static QString UsageText();

    // Paints the whole widget's picture into any painter whose device is `size` large.
    void PaintGraph(QPainter& painter, QSize size);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Margins
    {
        int m_nLeft = 0;
        int m_nRight = 0;
        int m_nTop = 0;
        int m_nBottom = 0;
    };
    Margins AxisMargins() const;
    QRect PlotAreaOf(QSize size) const;
    // Each draws its ticks and labels and gives the sample values or point positions of its
    // ticks, where the grid's lines go.
    std::vector<double> DrawValueAxis(QPainter& painter, const QRect& area, int channel, bool left);
    std::vector<double> DrawTimeAxis(QPainter& painter, const QRect& area);
    void ShowReadout(QPoint position);

    CGraphPlot m_plot;
    double m_fFrequency = 0.0;
    int m_nFirstPoint = 0;
    std::optional<QPoint> m_dragStart;
    GraphWindow m_dragWindow;
    SaveNameFn m_fnSaveName;
};
