#include "app/about_dlg.h"

#include "app/app_icon.h"
#include "app/form_controls.h"
#include "app/string_table.h"
#include "device/operation_texts.h"
#include "ui_about_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kTickMs = 1;

constexpr int kIconSize = 32;

} // namespace

// The box is as large as its texts need in the font in use, and no larger.
CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent), m_strVersion(QString::fromLatin1(Strings::kConnectForFirmware)),
      m_pUi(std::make_unique<Ui::CAboutDlg>())
{
    m_pUi->setupUi(this);
    NameControlsById(*this);
    setObjectName(ControlName(IDD));
    setWindowIcon(LoadAppIcon());
    m_pUi->iconLabel->setPixmap(LoadAppIcon().pixmap(kIconSize, kIconSize));
    m_pUi->programVersionLabel->setText(QStringLiteral("Quarvex Version " QUARVEX_VERSION));
    m_pUi->firmwareVersionLabel->setText(m_strVersion);
    // As wide as the longest text the line shows, so that the box keeps its size when the
    // version arrives and its title has room.
    m_pUi->firmwareVersionLabel->setMinimumWidth(
        m_pUi->firmwareVersionLabel->fontMetrics().horizontalAdvance(m_strVersion));
    connect(m_pUi->okButton, &QPushButton::clicked, this, &CAboutDlg::accept);
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::setVisible(bool visible)
{
    if (visible && m_pTimer == nullptr)
        OnInitDialog();
    QDialog::setVisible(visible);
}

void CAboutDlg::OnInitDialog()
{
    m_pUi->firmwareVersionLabel->setText(m_strVersion);
    m_pTimer = new QTimer(this);
    m_pTimer->setObjectName(ControlName(kTimerId));
    m_pTimer->setInterval(kTickMs);
    connect(m_pTimer, &QTimer::timeout, this, &CAboutDlg::OnTimer);
    m_pTimer->start();
}

bool CAboutDlg::TimerRunning() const
{
    return m_pTimer != nullptr && m_pTimer->isActive();
}

void CAboutDlg::done(int result)
{
    if (m_pTimer != nullptr)
        m_pTimer->stop();
    QDialog::done(result);
}

void CAboutDlg::SetModbus(CModBusMaster* pModbus)
{
    m_read.reset();
    if (pModbus != nullptr)
        m_read.emplace(*pModbus); // no limit: resent every second until the box is closed
}

// Nothing is sent while no port is open; the first text then stays.
void CAboutDlg::OnTimer()
{
    if (!m_read)
        return;
    // The master may have handed the reply over since the last look: Step only looks then.
    m_read->Step();
    if (m_read->WasRefused()) {
        // A refusal is final (busy is resent by the link): the box says so rather than keep
        // asking the operator to connect a generator that is connected.
        ShowVersionText(OperationTexts::ExceptionReplyText(m_read->ExceptionCode()));
        return;
    }
    if (m_read->IsRead())
        ShowVersionText(m_read->VersionText());
}

void CAboutDlg::ShowVersionText(const std::string& strText)
{
    m_strVersion = QString::fromStdString(strText);
    m_pUi->firmwareVersionLabel->setText(m_strVersion);
    m_read.reset(); // read once
}
