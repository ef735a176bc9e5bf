// The About box: the program's version and, while it is open, the generator's firmware
// version, read once over the main dialog's Modbus master by a 1 ms timer of its own. The
// main dialog's tick polls the master; this box only sends its read and checks for the reply.
#pragma once

#include "device/firmware_version_read.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class CModBusMaster;
class QTimer;

namespace Ui {
class CAboutDlg;
}

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 100,
        IDC_VERSION = 1209,
        kTimerId = 100
    };
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Borrowed from the main dialog; may be null, and may have no port open.
    void SetModbus(CModBusMaster* pModbus);

    const QString& VersionText() const { return m_strVersion; }
    bool TimerRunning() const;

    void setVisible(bool visible) override;
    void done(int result) override;

public slots:
    void OnTimer();

private:
    void OnInitDialog();
    void ShowVersionText(const std::string& strText);

    QString m_strVersion;
    std::optional<CFirmwareVersionRead> m_read; // none without a master, nor once read
    QTimer* m_pTimer = nullptr;                 // null until the box is first shown
    std::unique_ptr<Ui::CAboutDlg> m_pUi;
};
