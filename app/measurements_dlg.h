// The Measurements window: for each cycle the synthesis produces, the readings a meter under
// test should show (per channel and per phase), the harmonic spectrum of a chosen channel and
// cycle, and large plots of the cycles. Non-modal and resizable; the main window hands it
// every new measurement, so it follows each edit as it is typed.
#pragma once

#include "measure/waveform_measurement.h"

#include <QDialog>

#include <vector>

class CCyclePlot;
class CSpectrumChart;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QTabWidget;
class QTableWidget;

class CMeasurementsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CMeasurementsDlg(QWidget* parent = nullptr);

    void ShowMeasurement(const WaveformMeasurement& measurement);
    // The channel and phase tables of every cycle as tab-separated lines, each cycle under its
    // name; "Copy readings" and Ctrl+C put it on the clipboard.
    QString ReadingsText() const;
    void CopyReadings();

    // What the window shows, for tests: the channel table and the phase table of cycle n.
    QTableWidget* ChannelTable(int cycle) const;
    QTableWidget* PhaseTable(int cycle) const;
    CSpectrumChart* Spectrum() const { return m_pSpectrum; }
    QComboBox* SpectrumCycle() const { return m_pSpectrumCycle; }
    QComboBox* SpectrumChannel() const { return m_pSpectrumChannel; }
    int PlotCount() const { return static_cast<int>(m_arPlots.size()); }
    CCyclePlot* Plot(int cycle) const { return m_arPlots.at(static_cast<std::size_t>(cycle)); }

private:
    struct CycleTables
    {
        QTableWidget* m_pChannels = nullptr;
        QTableWidget* m_pPhases = nullptr;
    };

    QWidget* CreateSpectrumPanel();
    void RebuildCycles(const WaveformMeasurement& measurement);
    bool SameCycles(const WaveformMeasurement& measurement) const;
    void FillTables(const CycleReading& cycle, const CycleTables& tables);
    void ShowSpectrum();

    WaveformMeasurement m_measurement;
    QTabWidget* m_pTabs = nullptr;
    std::vector<CycleTables> m_arTables;
    QComboBox* m_pSpectrumCycle = nullptr;
    QComboBox* m_pSpectrumChannel = nullptr;
    CSpectrumChart* m_pSpectrum = nullptr;
    QHBoxLayout* m_pPlotRow = nullptr;
    std::vector<QGroupBox*> m_arPlotBoxes;
    std::vector<CCyclePlot*> m_arPlots;
};
