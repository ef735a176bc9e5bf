#include "app/measurement_charts.h"

#include "measure/measurement_report.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kLabelWidth = 34; // "h63" and a gap, pixels
constexpr int kTextWidth = 170; // rms, unit and phase beside the longest bar
constexpr int kMargin = 4;

QString HarmonicText(const HarmonicReading& h, const char* unit)
{
    return QString::fromStdString(FormatReading(h.m_fRms, 4) + " " + unit + "   " +
                                  FormatReading(h.m_fPhase, 3) + "\u00B0");
}

} // namespace

CSpectrumChart::CSpectrumChart(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void CSpectrumChart::SetReading(const ChannelReading& reading)
{
    m_reading = reading;
    m_arHarmonics.clear();
    for (const HarmonicReading& h : reading.m_arHarmonics)
        if (h.m_fPhase && StandsAboveSampleNoise(h, reading.m_nChannel))
            m_arHarmonics.push_back(h.m_nNumber);
    updateGeometry();
    update();
}

int CSpectrumChart::RowHeight() const
{
    return fontMetrics().height() + 4;
}

QSize CSpectrumChart::sizeHint() const
{
    const int rows = std::max<int>(1, static_cast<int>(m_arHarmonics.size()));
    return {kLabelWidth + 200 + kTextWidth, rows * RowHeight() + 2 * kMargin};
}

void CSpectrumChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor barColour = palette().color(QPalette::Highlight);
    painter.setPen(palette().color(QPalette::Text));
    if (m_arHarmonics.empty()) {
        painter.drawText(rect().adjusted(kMargin, kMargin, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         "No harmonic of 0.01 % of full scale or more");
        return;
    }
    double largest = 0;
    for (const int n : m_arHarmonics)
        largest = std::max(largest, m_reading.m_arHarmonics[n - 1].m_fRms);
    const int barSpace = std::max(10, width() - kLabelWidth - kTextWidth - 2 * kMargin);
    const int rowHeight = RowHeight();
    const char* unit = ChannelUnit(m_reading.m_nChannel);
    int y = kMargin;
    for (const int n : m_arHarmonics) {
        const HarmonicReading& h = m_reading.m_arHarmonics[n - 1];
        const QRect row(kMargin, y, width() - 2 * kMargin, rowHeight);
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QString("h%1").arg(n));
        // Tiny harmonics keep a sliver, so that every listed one shows a bar.
        const int length = std::max(1, static_cast<int>(barSpace * h.m_fRms / largest));
        painter.fillRect(kMargin + kLabelWidth, y + 2, length, rowHeight - 4, barColour);
        painter.drawText(QRect(kMargin + kLabelWidth + length + 6, y, kTextWidth, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, HarmonicText(h, unit));
        y += rowHeight;
    }
}

CCyclePlot::CCyclePlot(QWidget* parent) : CWaveformGraph(parent)
{
    setMinimumSize(240, 160); // room for the axes and a readable curve
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CCyclePlot::SetSamples(const CycleSamples& samples, double frequency)
{
    Plot().ClearPoints();
    for (int c = 0; c < kChannelCount; ++c)
        for (const double value : samples[c])
            Plot().AddPoint(c, value);
    SetTimeBase(frequency);
    update();
}
