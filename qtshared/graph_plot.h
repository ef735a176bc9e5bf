// The drawing of one waveform graph: eight series of sample values, drawn as line graphs over
// a white area with the zero line, and their legend in the row directly below that area.
// Needs only a QPainter, so the graph views of the dialog and the picture files of the
// command-line tool draw with the same code.
#pragma once

#include "waveform/waveform_definition.h"

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QFontMetrics;
class QPainter;

// The part of the series the area shows: points m_fFirst ... m_fLast across the width (point
// j of the series lies at j), sample values m_fMin (bottom row) ... m_fMax (top row).
struct GraphWindow
{
    double m_fFirst = 0.0;
    double m_fLast = 0.0;
    double m_fMin = 0.0;
    double m_fMax = 64000.0;

    bool operator==(const GraphWindow&) const = default;
};

// A named run of points (a stage of a sequence), drawn as a band behind the curves.
struct GraphStage
{
    int m_nFirst = 0; // the stage's first point
    int m_nCount = 0; // its number of points
    QString m_strName;
};

// The pen a channel is drawn with in every drawing of it: the phase's colour (1 black, 2 red,
// 3 blue, N green), solid for the voltage and dotted for the current.
QPen ChannelPen(int channel);

class CGraphPlot
{
public:
    // Appends a value to the channel's series; other channel numbers are ignored.
    void AddPoint(int channel, double value);
    void ClearPoints();
    const std::vector<double>& Points(int channel) const { return m_arPoints[channel]; }
    // The largest point count of the eight series.
    std::size_t LongestSeries() const;

    // The whole picture: every point across the width and the whole range of a sample word,
    // 0 ... 64000 around the zero line at 32000, so that a peak the generator plays is never
    // drawn flat along an edge.
    GraphWindow WholeWindow() const;
    // What DrawGraph shows: the window set last, or the whole one until a window is set.
    GraphWindow Window() const;
    // Limited to the whole window and to a part no smaller than a few points and counts.
    void SetWindow(const GraphWindow& window);
    void ResetWindow();
    bool IsZoomed() const { return m_window.has_value(); }

    // Grid lines in light grey behind the curves: rows at the sample values, columns at the
    // point positions (fractions allowed).
    void SetGridLines(std::vector<double> values, std::vector<double> points);
    void SetStages(std::vector<GraphStage> stages);
    // Pixels between the bottom of the area and the legend row (0: directly below it).
    void SetLegendOffset(int pixels) { m_nLegendOffset = pixels; }
    // A second curve of a channel to compare its series with (what a waveform should be, where
    // the series is what the generator plays): drawn under the series, wide and in a pale tint
    // of the channel's colour, so both stay visible where they coincide. Empty: none.
    void SetReferenceCurve(int channel, std::vector<double> points);
    const std::vector<double>& ReferenceCurve(int channel) const { return m_arReference[channel]; }
    const std::vector<GraphStage>& Stages() const { return m_arStages; }

    // Paints the curves into the rectangle (0, 0, clientSize) and each shown channel's
    // legend entry into the row starting at y = clientSize.height(), which the painter's
    // device must provide below the area (LegendHeight pixels with the painter's font).
    void DrawGraph(QPainter& painter, QSize clientSize);

    // Where a point position and a sample value lie in an area of this size under the
    // current window, and back (the pixel columns and rows the curves use).
    double XOfPoint(double point, QSize clientSize) const;
    double YOfValue(double value, QSize clientSize) const;
    double PointAtX(double x, QSize clientSize) const;
    double ValueAtY(double y, QSize clientSize) const;

    static int LegendHeight(const QFontMetrics& metrics);

    // The smallest part of the picture a window may show.
    static constexpr double kMinimumPoints = 4.0;
    static constexpr double kMinimumCounts = 64.0;

private:
    void DrawStages(QPainter& painter, QSize clientSize) const;
    void DrawStageNames(QPainter& painter, QSize clientSize) const;
    void DrawGrid(QPainter& painter, QSize clientSize) const;
    void DrawSeries(QPainter& painter, const std::vector<double>& series, Qt::PenStyle style,
                    const QColor& colour, const char* label, int slot, QSize clientSize);
    void DrawCurve(QPainter& painter, const std::vector<double>& series, QSize clientSize) const;
    void DrawReferenceCurves(QPainter& painter, QSize clientSize) const;
    void DrawLegendEntry(QPainter& painter, const char* label, int slot, QSize clientSize) const;

    double m_fScaleY = 0.0; // pixels per value unit
    double m_fStepX = 0.0;  // pixels per point
    // The whole range a sample word can play, 0 ... 64000 around the zero line at 32000: a
    // peak that the generator plays is never drawn flat along an edge.
    double m_fMinValue = 0.0;                                  // value drawn on the bottom row
    double m_fMaxValue = 64000.0;                              // value drawn on the top row
    int m_nMidY = 0;                                           // y of the zero line
    int m_nBottomY = 0;                                        // y of the lowest row
    int m_nWidth = 0;                                          // pixels
    std::array<std::vector<double>, kChannelCount> m_arPoints; // V1 ... IN
    std::array<std::vector<double>, kChannelCount> m_arReference;
    std::optional<GraphWindow> m_window; // none: the whole picture
    std::vector<double> m_arGridValues;
    std::vector<double> m_arGridPoints;
    std::vector<GraphStage> m_arStages;
    int m_nLegendOffset = 0;
};
