// The operation log panel and its file, the status line of a failure, and the recent files:
// what the operator looks up after the fact, or opens again.
#include "app/main_dialog.h"
#include "app/operation_log_panel.h"
#include "app/plan_window.h"
#include "app/recent_files.h"
#include "device/operation_texts.h"
#include "link/modbus_request.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

QWidget* CMainDialog::CreateLogPanel()
{
    m_pLogPanel = new COperationLogPanel(m_log);
    m_pLogPanel->hide();

    m_pLogButton = m_controls.Get<QPushButton>(IDC_OPERATION_LOG);
    m_pLogButton->setCheckable(true);
    m_pLogButton->setToolTip(QStringLiteral("Shows or hides the operation log: every operation "
                                            "with its time, port, preset, file and outcome "
                                            "(Ctrl+L)."));
    connect(m_pLogButton, &QPushButton::toggled, this, &CMainDialog::ShowLogPanel);
    m_pLogAction = new QAction(QStringLiteral("Operation &log"), this);
    m_pLogAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_pLogAction->setCheckable(true);
    connect(m_pLogAction, &QAction::toggled, this, &CMainDialog::ShowLogPanel);
    addAction(m_pLogAction);
    return m_pLogPanel;
}

void CMainDialog::ShowLogPanel(bool bShow)
{
    m_pLogPanel->setVisible(bShow);
    const QSignalBlocker buttonBlocker(m_pLogButton);
    const QSignalBlocker actionBlocker(m_pLogAction);
    m_pLogButton->setChecked(bShow);
    m_pLogAction->setChecked(bShow);
    if (bShow)
        m_pLogPanel->Table()->scrollToBottom();
}

void CMainDialog::NoteAction(const char* szAction, const QString& file)
{
    if (m_sequencer.IsBusy()) {
        m_strNextAction = QString::fromLatin1(szAction);
        return;
    }
    m_strAction = QString::fromLatin1(szAction);
    m_strActionFile = file;
}

QString CMainDialog::PresetText() const
{
    if (m_sequencer.Batch() != BatchMode::none || m_strAction == QLatin1String("Export") ||
        m_strAction == QLatin1String("Import"))
        return QStringLiteral("1-7");
    if (m_def.m_nPreset == 0)
        return QStringLiteral("None");
    return m_def.m_nPreset > 0 ? QString::number(m_def.m_nPreset) : QString();
}

// "Request failed" alone does not say where to look: the port and whether the generator kept
// silent or refused follow the system's text.
QString CMainDialog::FailureStatus(const Outcome& outcome) const
{
    const QString text = QString::fromStdString(outcome.m_strText);
    const QString port = QString::fromStdString(m_link.ChosenPort().OpenedName());
    if (outcome.m_kind == OutcomeKind::requestFailed)
        return text + QStringLiteral(" on %1: no reply from the generator after %2 attempts")
                          .arg(port)
                          .arg(CModbusRequest::kDefaultAttempts);
    if (outcome.m_kind == OutcomeKind::exceptionReply)
        return text + QStringLiteral(" on %1: the generator refused the request").arg(port);
    return text;
}

void CMainDialog::LogOutcome(const Outcome& outcome)
{
    OperationRecord record;
    record.m_time = QDateTime::currentDateTime();
    record.m_strAction = m_strAction.isEmpty() ? QStringLiteral("Operation") : m_strAction;
    if (m_link.ChosenPort().IsValid())
        record.m_strPort = QString::fromStdString(m_link.ChosenPort().OpenedName());
    record.m_strPreset = PresetText();
    record.m_strFile = QDir::toNativeSeparators(m_strActionFile);
    record.m_outcome = outcome;
    record.m_outcome.m_strText = FailureStatus(outcome).toStdString();
    AddToLog(record);
    m_strAction = m_strNextAction;
    m_strActionFile.clear();
    m_strNextAction.clear();
}

void CMainDialog::LogPlanRequest(const Outcome& outcome)
{
    OperationRecord record;
    record.m_time = QDateTime::currentDateTime();
    record.m_strAction = QStringLiteral("Test plan");
    if (m_link.ChosenPort().IsValid())
        record.m_strPort = QString::fromStdString(m_link.ChosenPort().OpenedName());
    record.m_strFile = QDir::toNativeSeparators(m_pPlanWindow->PlanPath());
    record.m_outcome = outcome;
    record.m_outcome.m_strText = FailureStatus(outcome).toStdString();
    AddToLog(record);
}

// Save and Load touch no port: the file and the outcome.
void CMainDialog::LogFileOperation(const char* szAction, const QString& path,
                                   const Outcome& outcome)
{
    OperationRecord record;
    record.m_time = QDateTime::currentDateTime();
    record.m_strAction = QString::fromLatin1(szAction);
    record.m_strFile = QDir::toNativeSeparators(path);
    record.m_outcome = outcome;
    AddToLog(record);
}

void CMainDialog::AddToLog(const OperationRecord& record)
{
    if (!m_log.Append(record))
        m_pLogPanel->ShowProblem(
            QStringLiteral("The operation log could not be written to %1: %2")
                .arg(QDir::toNativeSeparators(m_log.Path()), m_log.LastError()));
    m_pLogPanel->AddLine(COperationLog::Line(record));
}

void CMainDialog::CreateRecentFilesMenu()
{
    auto* button = m_controls.Get<QPushButton>(IDC_RECENT_FILES);
    m_pRecentMenu = new QMenu(button);
    m_pRecentMenu->setObjectName(QStringLiteral("recentFiles"));
    button->setMenu(m_pRecentMenu);
    button->setToolTip(QStringLiteral("Loads one of the definition files loaded or saved last."));
    connect(m_pRecentMenu, &QMenu::aboutToShow, this, &CMainDialog::FillRecentFilesMenu);
    // The same list on the window's context menu, reached with the keyboard's menu key.
    // Owned by the button's menu: the dialog's own children are the template's controls.
    auto* contextMenu = new QMenu(QStringLiteral("Recent &files"), m_pRecentMenu);
    connect(contextMenu, &QMenu::aboutToShow, this, [this, contextMenu] {
        FillRecentFilesMenu();
        contextMenu->clear();
        contextMenu->addActions(m_pRecentMenu->actions());
        contextMenu->setEnabled(!m_sequencer.IsBusy());
    });
    addAction(contextMenu->menuAction());
}

void CMainDialog::FillRecentFilesMenu()
{
    m_pRecentMenu->clear();
    const QStringList files = CRecentFiles().Files();
    if (files.isEmpty())
        m_pRecentMenu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        // "&1 name.ini  (folder)": the number is the key, the folder tells files apart.
        QAction* action = m_pRecentMenu->addAction(
            QStringLiteral("&%1 %2  (%3)")
                .arg(i + 1)
                .arg(QFileInfo(path).fileName(),
                     QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
        action->setToolTip(QDir::toNativeSeparators(path));
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
    }
    if (files.isEmpty())
        return;
    m_pRecentMenu->addSeparator();
    connect(m_pRecentMenu->addAction(QStringLiteral("&Clear list")), &QAction::triggered, this,
            [] { CRecentFiles().Clear(); });
}

void CMainDialog::OpenRecentFile(const QString& path)
{
    if (m_sequencer.IsBusy())
        return;
    if (!QFileInfo(path).isFile()) {
        const QString question =
            QStringLiteral("The file %1 is no longer there: it was moved, renamed or deleted, or "
                           "its drive is not connected. Remove it from the recent files?")
                .arg(QDir::toNativeSeparators(path));
        if (m_prompts.fnConfirm(this, question))
            CRecentFiles().Remove(path);
        return;
    }
    if (ConfirmReplacingEdits())
        LoadDefinitionFrom(path);
}
