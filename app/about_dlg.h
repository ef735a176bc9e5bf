// The About box: the program's version and, while it is open, the generator's firmware
// version, read once over the main dialog's Modbus master by a 1 ms timer of its own. The
// main dialog's tick polls the master; this box only sends its read and checks for the reply.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class CModBusMaster;
class QLabel;
class QTimer;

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
    static constexpr std::uint32_t kResendAfterMs = 1000; // the read is resent after this

    explicit CAboutDlg(QWidget* parent = nullptr);

    // Borrowed from the main dialog; may be null, and may have no port open.
    void SetModbus(CModBusMaster* pModbus) { m_pModbus = pModbus; }

    const QString& VersionText() const { return m_strVersion; }
    // 0 send, 1 await the reply, 2 finished.
    int Step() const { return m_nStep; }
    bool TimerRunning() const;

    void setVisible(bool visible) override;
    void done(int result) override;

public slots:
    void OnTimer();

private:
    void CreateControls();
    void OnInitDialog();
    void SendRead();
    void TakeReply();

    QString m_strVersion;
    CModBusMaster* m_pModbus = nullptr; // borrowed
    QTimer* m_pTimer = nullptr;         // null until the box is first shown
    int m_nStep = 0;
    QLabel* m_pVersionLabel = nullptr;
};
