#include "app/about_dlg.h"

#include "app/app_icon.h"
#include "app/dialog_template.h"
#include "app/string_table.h"
#include "device/operation_texts.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kTickMs = 1;

// The template of dialog 100 in creation and tab order.
const ControlSpec kControls[] = {
    {0, ControlKind::kIcon, "", 11, 14, 21, 20},
    {0, ControlKind::kStatic, "Quarvex Version " QUARVEX_VERSION, 42, 12, 190, 10},
    {CAboutDlg::IDC_VERSION, ControlKind::kStatic, Strings::kConnectForFirmware, 42, 28, 252, 10},
    {1, ControlKind::kButton, "OK", 244, 42, 50, 14, ControlRole::kUntouched, kDefaultButton},
};

} // namespace

std::span<const ControlSpec> CAboutDlg::ControlTable()
{
    return kControls;
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent), m_strVersion(QString::fromLatin1(Strings::kConnectForFirmware))
{
    setObjectName(ControlName(IDD));
    setWindowTitle(QStringLiteral("About Quarvex"));
    setWindowIcon(LoadAppIcon());
    setFixedSize(DialogUnitSize(301, 61));
    CreateControls();
}

void CAboutDlg::CreateControls()
{
    CDialogControls controls = CreateTableControls(this, kControls);
    m_pVersionLabel = controls.Get<QLabel>(IDC_VERSION);
    m_pOkButton = controls.Get<QPushButton>(1);
    controls.RequireWhole();
    connect(m_pOkButton, &QPushButton::clicked, this, &CAboutDlg::accept);
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        m_templatePlaces.push_back({label, label->geometry()});
}

// Every label from its template's place, as wide as its text; the box grows to the right when
// a text is wider than the box (a large font): pushed back inside, "Connect Quarvex to get
// firmware version information." started left of the box, and the shorter version text that
// replaced it showed as "ware version 1.5".
void CAboutDlg::FitToTexts()
{
    const QSize templateSize = DialogUnitSize(301, 61);
    const int margin = DialogUnitSize(7, 0).width();
    int width = templateSize.width();
    for (const auto& [label, place] : m_templatePlaces) {
        label->setGeometry(place);
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + label->width() -
                           label->contentsRect().width() + 2 * label->margin();
        width = std::max(width, place.left() + needed + margin);
    }
    setFixedSize(width, templateSize.height());
    m_pOkButton->move(width - margin - m_pOkButton->width(), m_pOkButton->y());
    FitLabelsToText(this);
}

void CAboutDlg::setVisible(bool visible)
{
    if (visible && m_pTimer == nullptr)
        OnInitDialog();
    QDialog::setVisible(visible);
}

void CAboutDlg::OnInitDialog()
{
    m_pVersionLabel->setText(m_strVersion);
    FitToTexts();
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
    m_pVersionLabel->setText(m_strVersion);
    FitToTexts();
    m_read.reset(); // read once
}
