/*
 * Plots, for each channel, the ideal cycle as a reference curve and the played instants as points,
 * both turned from percent of full scale into counts around the definition's mid-scale line; the
 * time axis follows the definition's frequency. Also sets up a figures table with headings and
 * tooltips.
 */
#include "app/played_preview.h"

#include <QHeaderView>
#include <QSizePolicy>
#include <QTableWidget>

namespace {

// Each percent is scaled by kCountsPerPercent and offset by the zero line, so 0 % lands on
// zeroLine and a negative value below it.
std::vector<double> SampleCounts(const InstantValues& percent, double zeroLine)
{
    std::vector<double> counts;
    counts.reserve(percent.size());
    for (const double value : percent)
        counts.push_back(zeroLine + value * kCountsPerPercent);
    return counts;
}

} // namespace

CPlayedPreview::CPlayedPreview(QWidget* parent) : CWaveformGraph(parent)
{
    setMinimumSize(280, 180); // room for both axes and a curve whose steps can be seen
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CPlayedPreview::ShowSeries(const std::vector<ChannelSeries>& channels,
                                const WaveformDefinition& def)
{
    // The old points go first, so an empty channel list leaves the plot cleared.
    Plot().ClearPoints();
    for (const ChannelSeries& series : channels) {
        Plot().SetReferenceCurve(series.m_nChannel,
                                 SampleCounts(series.m_arIdeal, def.m_fMidScale));
        for (const double value : SampleCounts(series.m_arPlayed, def.m_fMidScale))
            Plot().AddPoint(series.m_nChannel, value);
    }
    SetTimeBase(def.m_fFrequency);
    update();
}

QSize CPlayedPreview::sizeHint() const
{
    return {460, 260};
}

void SetUpFiguresTable(QTableWidget& table, std::span<const FigureColumn> columns)
{
    table.setColumnCount(static_cast<int>(columns.size()));
    // Headings and tooltips are read as Latin-1 text, one column per entry, in the given order.
    for (int c = 0; c < table.columnCount(); ++c) {
        const FigureColumn& column = columns[static_cast<std::size_t>(c)];
        auto* heading = new QTableWidgetItem(QString::fromLatin1(column.m_szHeading));
        heading->setToolTip(QString::fromLatin1(column.m_szMeaning));
        table.setHorizontalHeaderItem(c, heading);
    }
    table.verticalHeader()->hide();
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}
