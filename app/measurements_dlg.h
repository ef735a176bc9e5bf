// The Measurements window: for each cycle the synthesis produces, the readings a meter under
// test should show (per channel and per phase), the harmonic spectrum of a chosen channel and
// cycle, and large plots of the cycles. Non-modal and resizable; the main window hands it
// every new measurement, so it follows each edit as it is typed.
#pragma once

#include "measure/measurement_report.h"
#include "measure/waveform_measurement.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class CCyclePlot;
class CSpectrumChart;
class QComboBox;
class QGroupBox;
class QTableWidget;

namespace Ui {
class CMeasurementsDlg;
}

class CMeasurementsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CMeasurementsDlg(QWidget* parent = nullptr);
    ~CMeasurementsDlg() override;

    // The file types "Save readings..." offers, for a file dialog.
    static constexpr const char* kReadingsFilter = "CSV files (*.csv);;JSON files (*.json)";
    // Chooses the file "Save readings..." writes (.csv or .json); empty: cancelled.
    using ChooseFileFn = std::function<QString(QWidget* parent)>;
    using MessageFn = std::function<void(QWidget* parent, const QString& text)>;
    using ClockFn = std::function<QDateTime()>;

    void ShowMeasurement(const WaveformMeasurement& measurement);
    // The definition's file, named at the head of what is copied and saved; empty: none yet.
    void SetDefinitionFile(const QString& path) { m_strDefinitionFile = path; }
    // The file dialog, the message box and the clock; tests replace them.
    void SetSaveHooks(ChooseFileFn fnChooseFile, MessageFn fnMessage);
    void SetClock(ClockFn fnClock) { m_fnClock = std::move(fnClock); }

    // The definition's file and the time, then the channel and phase tables of every cycle as
    // tab-separated lines, each cycle under its name; "Copy readings" and Ctrl+C put it on the
    // clipboard.
    QString ReadingsText() const;
    void CopyReadings();
    // Writes the readings to the file, whole or not at all: JSON for a name ending in .json
    // (analyze's JSON with the definition's file and the time ahead of it), else CSV. False
    // with the reason when the file cannot be written.
    bool SaveReadings(const QString& path, QString& error) const;
    // "Save readings...": asks for the file, writes it, says so when it cannot.
    void OnSaveReadings();

    // What the window shows, for tests: the channel table and the phase table of cycle n.
    QTableWidget* ChannelTable(int cycle) const;
    QTableWidget* PhaseTable(int cycle) const;
    CSpectrumChart* Spectrum() const;
    QComboBox* SpectrumCycle() const;
    QComboBox* SpectrumChannel() const;
    int PlotCount() const { return static_cast<int>(m_arPlots.size()); }
    CCyclePlot* Plot(int cycle) const { return m_arPlots.at(static_cast<std::size_t>(cycle)); }

private:
    struct CycleTables
    {
        QTableWidget* m_pChannels = nullptr;
        QTableWidget* m_pPhases = nullptr;
    };

    void RebuildCycles(const WaveformMeasurement& measurement);
    bool SameCycles(const WaveformMeasurement& measurement) const;
    void FillTables(const CycleReading& cycle, const CycleTables& tables);
    void ShowSpectrum();

    ReadingsSource Source() const;

    WaveformMeasurement m_measurement;
    QString m_strDefinitionFile;
    ChooseFileFn m_fnChooseFile;
    MessageFn m_fnMessage;
    ClockFn m_fnClock;
    std::unique_ptr<Ui::CMeasurementsDlg> m_pUi;
    std::vector<CycleTables> m_arTables;
    std::vector<QGroupBox*> m_arPlotBoxes;
    std::vector<CCyclePlot*> m_arPlots;
};
