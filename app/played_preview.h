// The preview of a waveform made for the generator: for each channel, the cycle it should be
// (a named shape, a recorded cycle) as a wide pale curve and what the generator plays of it as
// the channel's own line over it, on the axes of the main window's graphs.
#pragma once

#include "app/waveform_graph.h"
#include "shapes/played_series.h"

#include <span>
#include <vector>

class QTableWidget;

class CPlayedPreview : public CWaveformGraph
{
    Q_OBJECT

public:
    explicit CPlayedPreview(QWidget* parent = nullptr);

    // The channels' ideal and played instants (percent of full scale) around the definition's
    // zero line; the time axis from its output frequency. An empty list clears the preview.
    void ShowSeries(const std::vector<ChannelSeries>& channels, const WaveformDefinition& def);

    QSize sizeHint() const override;
};

// A column of the figures table beside a preview: its heading and what it means.
struct FigureColumn
{
    const char* m_szHeading;
    const char* m_szMeaning; // the heading's tooltip; empty: none
};

// The figures table: read-only, whole rows selected, no row numbers, the headings given.
void SetUpFiguresTable(QTableWidget& table, std::span<const FigureColumn> columns);
