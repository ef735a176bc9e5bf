// The drawing of one waveform graph: eight series of sample values, drawn as line graphs over
// a white area with the zero line, and their legend in the row directly below that area.
// Needs only a QPainter, so the graph views of the dialog and the picture files of the
// command-line tool draw with the same code.
#pragma once

#include "waveform/waveform_definition.h"

#include <QColor>
#include <QSize>

#include <array>
#include <vector>

class QFontMetrics;
class QPainter;

class CGraphPlot
{
public:
    // Appends a value to the channel's series; other channel numbers are ignored.
    void AddPoint(int channel, double value);
    void ClearPoints();
    const std::vector<double>& Points(int channel) const { return m_arPoints[channel]; }

    // Paints the curves into the rectangle (0, 0, clientSize) and each shown channel's
    // legend entry into the row starting at y = clientSize.height(), which the painter's
    // device must provide below the area (LegendHeight pixels with the painter's font).
    void DrawGraph(QPainter& painter, QSize clientSize);

    static int LegendHeight(const QFontMetrics& metrics);

private:
    void DrawSeries(QPainter& painter, const std::vector<double>& series, Qt::PenStyle style,
                    const QColor& colour, const char* label, int slot, QSize clientSize);
    void DrawCurve(QPainter& painter, const std::vector<double>& series, QSize clientSize) const;
    static void DrawLegendEntry(QPainter& painter, const char* label, int slot, QSize clientSize);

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
};
