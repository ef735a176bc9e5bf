// What the main window shows of the measurements: the "Measurements..." button that opens the
// Measurements window, and the label that names the channels whose calibrated samples are
// clipped. The main dialog hands it every recomputation; it measures the definition and
// passes the readings on to the window while that is open.
#pragma once

#include "app/measurements_dlg.h"
#include "measure/waveform_measurement.h"

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLabel;

class CMeasurementsLink : public QObject
{
    Q_OBJECT

public:
    // Identifiers of the two controls in the main dialog.
    static constexpr int kMeasurementsButtonId = 1250;
    static constexpr int kClippingLabelId = 1251;

    // The button opens (or brings forward) the window; the label is hidden until something
    // clips. Both belong to the dialog, which is also the window's parent.
    CMeasurementsLink(QWidget* dialog, QAbstractButton* button, QLabel* clippingLabel);

    // Measures what the definition and calibration make the generator play.
    void Follow(const WaveformDefinition& def, const CalibrationTable& cal);

    // The definition's file, which the window names in what it copies and saves.
    void SetDefinitionFile(const QString& path);
    // The window's file dialog and message box for "Save readings...".
    void SetSaveHooks(CMeasurementsDlg::ChooseFileFn fnChooseFile,
                      CMeasurementsDlg::MessageFn fnMessage);

    const WaveformMeasurement& Latest() const { return m_latest; }
    // The window while it exists (it is kept once opened, hidden when closed), else null.
    CMeasurementsDlg* Window() const;

    // "Clipped at full scale: V1, I3", or empty when nothing clips.
    static QString ClippingText(const WaveformMeasurement& measurement);

private:
    void OpenWindow();

    QWidget* m_pDialog;
    QLabel* m_pClippingLabel;
    CWaveformMeter m_meter;
    WaveformMeasurement m_latest;
    QString m_strDefinitionFile;
    CMeasurementsDlg::ChooseFileFn m_fnChooseFile;
    CMeasurementsDlg::MessageFn m_fnMessage;
    QPointer<CMeasurementsDlg> m_pWindow;
};
