#include "app/phasor_pane.h"

#include "app/measurement_charts.h"
#include "qtshared/graph_plot.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool IsVoltage(int channel)
{
    return channel < chI1;
}

} // namespace

CPhasorDiagram::CPhasorDiagram(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("phasors"));
    setMinimumSize(100, 100);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setToolTip(QStringLiteral(
        "The fundamentals of the eight channels as the generator plays them: voltages solid, "
        "currents dotted, each kind to its own scale; V1 points right and a delay turns "
        "clockwise."));
}

QSize CPhasorDiagram::sizeHint() const
{
    return {180, 180};
}

void CPhasorDiagram::SetReading(const CycleReading& cycle)
{
    for (int c = 0; c < kChannelCount; ++c) {
        const HarmonicReading& fundamental = cycle.m_arChannels[c].m_arHarmonics[0];
        if (fundamental.m_fPhase && StandsAboveSampleNoise(fundamental, c))
            m_arPhasors[c] = DrawnPhasor{fundamental.m_fRms, *fundamental.m_fPhase};
        else
            m_arPhasors[c].reset();
    }
    update();
}

void CPhasorDiagram::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double radius = side / 2.0 - painter.fontMetrics().height() - 2;
    painter.setPen(QPen(palette().color(QPalette::Mid), 1.0, Qt::DotLine));
    painter.drawEllipse(centre, radius, radius);
    painter.drawLine(centre - QPointF(radius, 0), centre + QPointF(radius, 0));
    painter.drawLine(centre - QPointF(0, radius), centre + QPointF(0, radius));
    // Each kind to its own scale: the largest voltage and the largest current reach the circle.
    double largest[2] = {0.0, 0.0};
    for (int c = 0; c < kChannelCount; ++c)
        if (m_arPhasors[c])
            largest[IsVoltage(c) ? 0 : 1] =
                std::max(largest[IsVoltage(c) ? 0 : 1], m_arPhasors[c]->rms);
    for (int c = 0; c < kChannelCount; ++c) {
        if (!m_arPhasors[c])
            continue;
        const double scale = largest[IsVoltage(c) ? 0 : 1];
        const double length = scale > 0.0 ? radius * m_arPhasors[c]->rms / scale : 0.0;
        // A delay turns clockwise; the screen's y grows downwards.
        const double angle = m_arPhasors[c]->delay * std::numbers::pi / 180.0;
        const QPointF tip = centre + QPointF(length * std::cos(angle), length * std::sin(angle));
        QPen pen = ChannelPen(c);
        pen.setWidthF(2.0);
        painter.setPen(pen);
        painter.drawLine(centre, tip);
        painter.setPen(pen.color());
        const QPointF label =
            centre + QPointF((length + 8) * std::cos(angle), (length + 8) * std::sin(angle));
        painter.drawText(QRectF(label - QPointF(12, 8), QSizeF(24, 16)), Qt::AlignCenter,
                         QString::fromLatin1(kChannelNames[c]));
    }
}

CPhasorPane::CPhasorPane(QWidget* parent)
    : QWidget(parent), m_pDiagram(new CPhasorDiagram), m_pChannel(new QComboBox),
      m_pSpectrum(new CSpectrumChart)
{
    setObjectName(QStringLiteral("phasorPane"));
    m_pChannel->setObjectName(QStringLiteral("spectrumChannel"));
    for (const char* name : kChannelNames)
        m_pChannel->addItem(QString::fromLatin1(name));
    m_pChannel->setToolTip(QStringLiteral("The channel whose harmonics are drawn below."));
    m_pSpectrum->setObjectName(QStringLiteral("spectrum"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Phasors (as played)")));
    layout->addWidget(m_pDiagram, 1);
    auto* spectrumTitle = new QLabel(QStringLiteral("Spectrum of"));
    spectrumTitle->setBuddy(m_pChannel);
    auto* row = new QHBoxLayout;
    row->addWidget(spectrumTitle);
    row->addWidget(m_pChannel);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(m_pSpectrum, 1);
    connect(m_pChannel, &QComboBox::currentIndexChanged, this, &CPhasorPane::ShowSpectrum);
}

// Narrow unless the operator widens it: the lists and the graphs keep the room they need.
QSize CPhasorPane::sizeHint() const
{
    return minimumSizeHint();
}

// As wide as its captions need in the font in use, and never narrower than the diagram's least.
QSize CPhasorPane::minimumSizeHint() const
{
    const QSize least = QWidget::minimumSizeHint();
    return {std::max(kMinimumWidth, least.width()), least.height()};
}

void CPhasorPane::Show(const WaveformMeasurement& measurement)
{
    if (measurement.m_arCycles.empty())
        return;
    m_cycle = measurement.m_arCycles.front();
    m_pDiagram->SetReading(*m_cycle);
    ShowSpectrum();
}

void CPhasorPane::ShowSpectrum()
{
    const int channel = m_pChannel->currentIndex();
    if (m_cycle && channel >= 0 && channel < kChannelCount)
        m_pSpectrum->SetReading(m_cycle->m_arChannels[static_cast<std::size_t>(channel)]);
}
