// Beside the main window's graphs: the fundamental phasors of all eight channels, so that a
// phase-sequence or sign mistake shows at once, and the harmonic bars of one chosen channel,
// both from the measurement of what the generator plays (the normal cycle), following every
// edit.
#pragma once

#include "measure/waveform_measurement.h"

#include <QWidget>

#include <array>
#include <optional>

class CSpectrumChart;
class QComboBox;

// One channel's fundamental as drawn: its rms and its angle, degrees of delay (a lagging
// phasor turns clockwise from V1's place at the right).
struct DrawnPhasor
{
    double rms = 0.0;
    double delay = 0.0;
};

class CPhasorDiagram : public QWidget
{
public:
    explicit CPhasorDiagram(QWidget* parent = nullptr);

    void SetReading(const CycleReading& cycle);
    // None for a channel whose fundamental is too small to have a phase.
    const std::array<std::optional<DrawnPhasor>, kChannelCount>& Phasors() const
    {
        return m_arPhasors;
    }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<std::optional<DrawnPhasor>, kChannelCount> m_arPhasors;
};

class CPhasorPane : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 150; // pixels

    explicit CPhasorPane(QWidget* parent = nullptr);

    // The normal cycle of the latest measurement.
    void Show(const WaveformMeasurement& measurement);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    CPhasorDiagram* Diagram() const { return m_pDiagram; }
    CSpectrumChart* Spectrum() const { return m_pSpectrum; }
    QComboBox* ChannelChoice() const { return m_pChannel; }

private:
    void ShowSpectrum();

    CPhasorDiagram* m_pDiagram;
    QComboBox* m_pChannel;
    CSpectrumChart* m_pSpectrum;
    std::optional<CycleReading> m_cycle;
};
