// The two drawings of the Measurements window: the harmonic spectrum of one channel as bars
// with each harmonic's rms and phase written beside its bar, and the waveforms of one cycle,
// drawn like the main window's graphs (axes, zoom, readout, saving) but as large as the
// window lets them be.
#pragma once

#include "app/waveform_graph.h"
#include "measure/waveform_measurement.h"

#include <QWidget>

class CSpectrumChart : public QWidget
{
public:
    explicit CSpectrumChart(QWidget* parent = nullptr);

    // The harmonics of the channel that stand above the noise of whole sample counts.
    void SetReading(const ChannelReading& reading);
    // The harmonic numbers drawn, in order.
    const std::vector<int>& Harmonics() const { return m_arHarmonics; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int RowHeight() const;

    ChannelReading m_reading;
    std::vector<int> m_arHarmonics;
};

class CCyclePlot : public CWaveformGraph
{
public:
    explicit CCyclePlot(QWidget* parent = nullptr);

    // The cycle's samples, built for the fundamental `frequency` (the time axis).
    void SetSamples(const CycleSamples& samples, double frequency);
};
