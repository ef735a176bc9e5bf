#include "app/measurements_link.h"

#include "app/measurements_dlg.h"

#include <QAbstractButton>
#include <QLabel>

CMeasurementsLink::CMeasurementsLink(QWidget* dialog, QAbstractButton* button,
                                     QLabel* clippingLabel)
    : QObject(dialog), m_pDialog(dialog), m_pClippingLabel(clippingLabel)
{
    m_pClippingLabel->setStyleSheet("color: rgb(192, 0, 0); font-weight: bold");
    m_pClippingLabel->setToolTip("Calibrated samples of these channels lie beyond full scale: "
                                 "the generator plays them cut off.");
    m_pClippingLabel->hide();
    connect(button, &QAbstractButton::clicked, this, [this] { OpenWindow(); });
}

QString CMeasurementsLink::ClippingText(const WaveformMeasurement& measurement)
{
    QStringList names;
    for (const int channel : measurement.ClippedChannels())
        names << QString::fromLatin1(kChannelNames[channel]);
    return names.isEmpty() ? QString() : "Clipped at full scale: " + names.join(", ");
}

void CMeasurementsLink::Follow(const WaveformDefinition& def, const CalibrationTable& cal)
{
    m_latest = m_meter.Measure(def, cal);
    const QString clipping = ClippingText(m_latest);
    m_pClippingLabel->setText(clipping);
    m_pClippingLabel->setVisible(!clipping.isEmpty());
    if (m_pWindow && m_pWindow->isVisible())
        m_pWindow->ShowMeasurement(m_latest);
}

CMeasurementsDlg* CMeasurementsLink::Window() const
{
    return m_pWindow;
}

void CMeasurementsLink::SetDefinitionFile(const QString& path)
{
    m_strDefinitionFile = path;
    if (m_pWindow)
        m_pWindow->SetDefinitionFile(path);
}

void CMeasurementsLink::SetSaveHooks(CMeasurementsDlg::ChooseFileFn fnChooseFile,
                                     CMeasurementsDlg::MessageFn fnMessage)
{
    m_fnChooseFile = std::move(fnChooseFile);
    m_fnMessage = std::move(fnMessage);
    if (m_pWindow)
        m_pWindow->SetSaveHooks(m_fnChooseFile, m_fnMessage);
}

void CMeasurementsLink::OpenWindow()
{
    if (!m_pWindow) {
        m_pWindow = new CMeasurementsDlg(m_pDialog);
        m_pWindow->SetSaveHooks(m_fnChooseFile, m_fnMessage);
    }
    m_pWindow->SetDefinitionFile(m_strDefinitionFile);
    m_pWindow->ShowMeasurement(m_latest);
    m_pWindow->show();
    m_pWindow->raise();
    m_pWindow->activateWindow();
}
