#include "app/main_dialog.h"

#include "app/about_dlg.h"
#include "app/app_icon.h"
#include "app/dialog_template.h"
#include "app/f4_key_watch.h"
#include "app/graph_view.h"
#include "app/harmonic_list.h"
#include "app/measurements_link.h"
#include "app/phasor_pane.h"
#include "app/plan_window.h"
#include "app/read_back_report.h"
#include "app/value_list.h"
#include "app/window_geometry.h"
#include "device/operation_texts.h"
#include "device/transfer_request.h"
#include "link/port_settings.h"
#include "link/serial_transport.h"
#include "link/system_adapter_source.h"
#include "qtshared/program_settings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

#ifdef Q_OS_WIN
#define NOMINMAX
#include <windows.h>
#undef MessageBox // the host operation of that name, not the Windows macro
#endif

namespace {

const char* const kTransientCaption = "Transient"; // 1004
const char* const kInrushCaption = "Inrush";       // 1005

// The "Verify after write" box, remembered between runs beside the port.
const char* const kVerifyAfterWriteKey = "Settings/VerifyAfterWrite";

} // namespace

CMainDialog::CMainDialog(MainDialogOptions options, QWidget* parent)
    : QDialog(parent), m_options(std::move(options)), m_prompts(StandardPrompts()),
      m_session(*this, std::make_unique<CSerialTransport>()),
      m_log(m_options.operationLogPath.isEmpty() ? COperationLog::DefaultPath()
                                                 : m_options.operationLogPath),
      m_autosave(QFileInfo(m_log.Path()).absoluteDir().filePath(QStringLiteral("autosave.ini")))
{
    setObjectName(ControlName(IDD));
    setWindowTitle(QStringLiteral("Quarvex"));
    setWindowIcon(LoadAppIcon());
    // The operator's main window: resizable, maximisable and minimisable like any other.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // The template's 8-point font, for which its dialog units and the lists' pixel widths
    // are made; the family stays the system's.
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    CreateControls();
    // The lists' columns before the first layout, which sizes the lists by them.
    SetUpHarmonicList(*m_pNormalList);
    SetUpHarmonicList(*m_pTransientList);
    ArrangeControls();
    RestoreTabOrder();
    BindEnablingRules();
    CreateHistory();
    LoadVerifyAfterWrite();
    ConnectControls();
    CreateCellEditing();
    m_pF4Watch = new CF4KeyWatch(this);
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    m_tickTimer.setInterval(kTickMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &CMainDialog::OnTimer);
}

CMainDialog::~CMainDialog()
{
    CleanUp();
    // The plan window uses the session, which is gone before the children are destroyed.
    delete std::exchange(m_pPlanWindow, nullptr);
    m_autosave.Remove(); // an orderly end: nothing to restore
}

void CMainDialog::setVisible(bool visible)
{
    if (visible && !m_bInitialised)
        RestoreWindowGeometry();
    QDialog::setVisible(visible);
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        KeepFrameOnScreen(*this);
        OnInitDialog();
    }
}

// The window manager frames the window after it is shown, and a frame taller than the room
// left above the client area put the title bar above the screen.
bool CMainDialog::event(QEvent* event)
{
    const bool bHandled = QDialog::event(event);
    if (m_bInitialised && !m_bFramed &&
        (event->type() == QEvent::Move || event->type() == QEvent::Show ||
         event->type() == QEvent::Expose)) {
        const QRect frame = frameGeometry();
        if (frame.size() != size()) { // the frame is known now
            m_bFramed = true;
            KeepFrameOnScreen(*this);
        }
    }
    return bHandled;
}

// Runs once, when the dialog is first shown.
void CMainDialog::OnInitDialog()
{
    LoadControls();
#ifdef Q_OS_WIN
    HMENU hMenu = ::GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    if (hMenu != nullptr) {
        ::AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(hMenu, MF_STRING, kAboutCommand, L"&About Quarvex...");
    }
#endif
    m_session.Master().Transport().SetBytesArrivedHandler([this] { OnBytesArrived(); });
    FillPortCombo();
    FillHarmonicList();
    RestoreSplitterAndColumns();
    OfferGraphSaving();
    RecomputeWaveforms();
    StartTickTimer();
    m_pPortCombo->setFocus(); // the first control of the template's tab order
    StartAutosave();
    if (!m_bGeneratorFound) {
        EnableControls();
        OfferRestore();
        return;
    }
    StoreControls();
    NoteAction("Start-up read");
    m_sequencer.StartUpRead(m_def);
    DisableAllControls();
    if (!m_sequencer.IsBusy())
        EnableControls(); // the port could not be opened: the status line says why
}

void CMainDialog::StartTickTimer()
{
    m_tickTimer.start();
    if (m_tickTimer.isActive())
        return;
    m_prompts.fnMessageBox(this, QString::fromLatin1(OperationTexts::kNoTimer));
    m_sequencer.SetTickAvailable(false);
}

void CMainDialog::FillPortCombo()
{
    CSystemAdapterSource systemSource;
    CAdapterSource& source =
        m_options.pAdapterSource != nullptr ? *m_options.pAdapterSource : systemSource;
    DiscoveryExtras extras = m_options.extras;
    const PortId& given = m_options.preselectedPort;
    if (given.IsValid())
        extras.m_arPorts.push_back({given.DisplayName(), given});
    QSettings settings = ProgramSettings();
    const PortId remembered = LoadRememberedPort(settings);
    m_portList = DiscoverPorts(source, extras, remembered);
    m_bGeneratorFound = m_portList.m_bGeneratorFound;
    OfferRememberedPort(remembered);
    if (given.IsValid()) {
        m_portList.m_nSelection = FindPortEntry(m_portList, given);
        m_bGeneratorFound = true; // the operator named the generator's port
    }
    m_pPortCombo->clear();
    for (const PortChoice& entry : m_portList.m_arEntries)
        m_pPortCombo->addItem(QString::fromStdString(entry.m_strText));
    m_pPortCombo->setCurrentIndex(m_portList.m_nSelection);
}

// The system lists neither pseudo-terminals nor symbolic links such as /dev/quarvex0, yet the
// operator chose that port last time: it is offered again, marked, and tried by the start-up
// read unless an adapter that names the generator was found.
void CMainDialog::OfferRememberedPort(const PortId& remembered)
{
    if (!remembered.IsValid() || FindPortEntry(m_portList, remembered) >= 0)
        return;
    m_portList.m_arEntries.push_back({remembered.DisplayName() + " (not seen)", remembered});
    if (m_bGeneratorFound)
        return;
    m_portList.m_nSelection = static_cast<int>(m_portList.m_arEntries.size()) - 1;
    m_bGeneratorFound = true;
}

PortId CMainDialog::ChosenPort() const
{
    const int index = m_pPortCombo->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_portList.m_arEntries.size()))
        return {};
    return m_portList.m_arEntries[static_cast<std::size_t>(index)].m_port;
}

void CMainDialog::LoadVerifyAfterWrite()
{
    const bool bVerify = ProgramSettings().value(kVerifyAfterWriteKey, false).toBool();
    m_pVerifyBox->setChecked(bVerify);
    m_sequencer.SetVerifyAfterWrite(bVerify);
}

void CMainDialog::OnVerifyAfterWriteToggled(bool bChecked)
{
    m_sequencer.SetVerifyAfterWrite(bChecked);
    ProgramSettings().setValue(kVerifyAfterWriteKey, bChecked);
}

void CMainDialog::OnPortActivated(int index)
{
    if (index < 0 || index >= static_cast<int>(m_portList.m_arEntries.size()))
        return;
    QSettings settings = ProgramSettings();
    SaveRememberedPort(settings, m_portList.m_arEntries[static_cast<std::size_t>(index)].m_port);
}

// Closes the open port; none is open again until the next operation needs one.
void CMainDialog::OnRefresh()
{
    m_session.Master().Close();
    FillPortCombo();
}

// F4's release starts the hidden calibration action (the sequencer waits until it is idle);
// then one step of the transfer.
void CMainDialog::OnTimer()
{
    if (IsF4Down()) {
        m_bF4Down = true;
    } else if (m_bF4Down && PlanRuns()) {
        m_bF4Down = false; // a calibration read would come between the plan's requests
    } else if (m_bF4Down) {
        m_bF4Down = false;
        NoteAction("Read calibration");
        m_sequencer.StartCalibrate();
    }
    m_session.OnTimer();
}

// A reply need not wait for the next tick: the transfer runs at the speed of the line.
void CMainDialog::OnBytesArrived()
{
    m_session.OnBytesArrived();
}

bool CMainDialog::IsF4Down() const
{
    return m_pF4Watch->TakeIsDown();
}

void CMainDialog::done(int result)
{
    SaveWindowState();
    CleanUp();
    QDialog::done(result);
}

// Escape, the close box and the destruction end whatever runs and leave the port closed.
void CMainDialog::CleanUp()
{
    m_tickTimer.stop();
    if (m_pPlanWindow != nullptr)
        m_pPlanWindow->StopRun(); // its record says where the plan stopped
    m_session.Cancel();           // an export not yet complete is dropped; the port is closed
    m_pExportFile.reset();
}

void CMainDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter that no push button took: the hidden default button, when it is enabled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_pMakeWaveformButton->isEnabled())
            m_pMakeWaveformButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CMainDialog::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
#ifdef Q_OS_WIN
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND && static_cast<int>(msg->wParam & 0xFFF0) == kAboutCommand) {
        OnSysCommand(static_cast<int>(msg->wParam));
        *result = 0;
        return true;
    }
#endif
    return QDialog::nativeEvent(eventType, message, result);
}

void CMainDialog::OnSysCommand(int nId)
{
    if ((nId & ~0xF) == kAboutCommand)
        OpenAboutBox();
}

// The About box reads the firmware version over the dialog's own master, which the tick keeps
// polling while the box is open.
void CMainDialog::OpenAboutBox()
{
    CAboutDlg about(this);
    EnsurePortOpen();
    about.SetModbus(&m_session.Master());
    about.exec();
}

// Every operator control is disabled while an operation runs; the views, labels and frames
// stay as they are, and what only shows is never disabled. The sequencer calls this as each
// operation begins, so the action is running from here until its outcome.
void CMainDialog::DisableAllControls()
{
    m_actionState = ActionState::running;
    SetAsideFocus();
    ApplyEnablingRules(true);
}

// The controls the table of enabling rules names, found once; a name the window lacks is a
// fault of the program, found at the first start of the window by every test that opens it.
void CMainDialog::BindEnablingRules()
{
    QStringList missing;
    for (const EnablingEntry& entry : MainWindowEnablingRules()) {
        auto* control = findChild<QWidget*>(QString::fromLatin1(entry.szObjectName));
        if (control == nullptr)
            missing << QString::fromLatin1(entry.szObjectName);
        else
            m_arRuledControls.push_back({control, entry.rule});
    }
    if (!missing.isEmpty())
        qFatal("The enabling rules name controls the window lacks: %s",
               qPrintable(missing.join(u',')));
}

void CMainDialog::ApplyEnablingRules(bool bBusy)
{
    EnablingState state = m_fieldsState;
    state.m_bBusy = bBusy;
    state.m_bPlanRuns = PlanRuns();
    state.m_bInrush = IsInrushPreset(m_def.m_nPreset);
    state.m_bCopyHeld = m_copyBuffer.m_bValid != 0;
    for (const auto& [control, rule] : m_arRuledControls)
        control->setEnabled(IsEnabledBy(rule, state));
}

// A focused control that is disabled hands the focus on to the next enabled one, and the
// scroll area scrolls to that: at a large scale the window opened scrolled down to
// "Measurements..." after the start-up read, and every action moved the view. The window
// itself holds the focus instead (its keys still work) and gives it back when the action
// ends, unless the operator has put it somewhere meanwhile.
void CMainDialog::SetAsideFocus()
{
    QWidget* focused = focusWidget();
    if (focused == nullptr || focused == this)
        return;
    for (const auto& [control, rule] : m_arRuledControls) {
        if (IsOperatorRule(rule) && (control == focused || control->isAncestorOf(focused))) {
            m_pFocusBeforeAction = focused;
            setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void CMainDialog::GiveBackFocus()
{
    QWidget* back = m_pFocusBeforeAction;
    m_pFocusBeforeAction = nullptr;
    // A preset chosen by Space or Enter starts a read that sets the focus aside: it comes
    // back to the preset now selected.
    if (auto* radio = qobject_cast<QAbstractButton*>(back);
        radio != nullptr && m_pPresetGroup->buttons().contains(radio) &&
        m_pPresetGroup->checkedButton() != nullptr)
        back = m_pPresetGroup->checkedButton();
    if (back != nullptr && focusWidget() == this && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
}

void CMainDialog::EnableControls()
{
    if (m_sequencer.IsBusy()) {
        DisableAllControls();
        return;
    }
    m_pProgress->hide();
    const bool bInrush = IsInrushPreset(m_def.m_nPreset);
    m_pTransientGroup->setTitle(QString::fromLatin1(bInrush ? kInrushCaption : kTransientCaption));
    CheckFields(); // the rules, with what each edit holds
    GiveBackFocus();
}

void CMainDialog::ShowStatus(const StatusLine& status)
{
    switch (status.m_kind) {
    case StatusKind::alert:
        MessageBox(status.m_strText);
        return;
    case StatusKind::busy:
        SetStatusText(QString::fromStdString(status.m_strText));
        DisableAllControls();
        return;
    case StatusKind::idle:
        SetStatusText(QString::fromStdString(status.m_strText));
        EnableControls();
        return;
    }
}

void CMainDialog::SetStatusText(const QString& strStatus)
{
    m_strStatus = strStatus;
    m_pStatusLabel->setText(m_strStatus);
    emit StatusChanged(m_strStatus);
}

void CMainDialog::ShowProgress(int nPagesDone, int nPagesTotal)
{
    if (PlanRuns())
        m_pPlanWindow->ShowWriteProgress(nPagesDone, nPagesTotal);
    m_pProgress->setRange(0, nPagesTotal);
    m_pProgress->setValue(nPagesDone);
    m_pProgress->setVisible(m_sequencer.IsBusy() && m_actionState == ActionState::running);
}

// Every kind of outcome ends the action; the status line or a message says how, and the log
// keeps it. The fields a read-back found different are named, and a calibration read for
// editing opens the calibration dialog (after its own line in the log: the write its OK starts
// is an action of its own). The controls come back unless that write runs.
void CMainDialog::OperationEnded(const Outcome& ended)
{
    // The plan's requests are the plan's: the editor, the status and the controls stay as the
    // run leaves them, and the log keeps each.
    if (PlanRuns()) {
        m_pPlanWindow->OperationEnded(ended);
        LogPlanRequest(ended);
        return;
    }
    const Outcome outcome = WithExportWritten(ended);
    TakeFromGenerator(outcome);
    if (TellsInMessage(outcome.m_kind))
        MessageBox(outcome.m_strText);
    m_actionState = ActionState::ended;
    m_pProgress->hide();
    if (outcome.m_kind == OutcomeKind::requestFailed ||
        outcome.m_kind == OutcomeKind::exceptionReply)
        SetStatusText(FailureStatus(outcome));
    LogOutcome(outcome);
    if (!outcome.m_differences.empty())
        ShowReadBackDifferences(outcome.m_differences);
    if (outcome.m_pRead && outcome.m_pRead->m_target == ReadTarget::calibration)
        OpenCalibrationDialog();
    if (!m_sequencer.IsBusy()) { // an export or import stopping, or the calibration write
        EnableControls();
        OfferRestore(); // after the start-up read, which would replace what is restored
    }
}

// The file was created when the export started (a name that cannot be written costs no
// transfer); it takes its name only once all seven presets are in it, and a failed export
// leaves nothing under it.
Outcome CMainDialog::WithExportWritten(const Outcome& outcome)
{
    const std::unique_ptr<CExportFile> pFile = std::move(m_pExportFile);
    if (!pFile || outcome.m_arExported.empty())
        return outcome;
    const FileResult nResult = pFile->WriteAndFinish(outcome.m_arExported);
    if (nResult == frOk)
        return outcome;
    Outcome failed = outcome;
    failed.m_kind = OutcomeKind::fileError;
    failed.m_strText = FileResultMessage(nResult);
    return failed;
}

// What the action read goes into the editor, and the lists, views and controls show it. A
// definition from the generator is what the generator holds: no edit of the operator's (no
// title mark, no typing step in the history). A calibration alone changes only the views: what
// the operator typed before the action stays the operator's edit.
void CMainDialog::TakeFromGenerator(const Outcome& outcome)
{
    CalibrationTable cal = Calibration(); // the views show the session's
    const TakenIn taken = TakeInto(outcome, m_def, cal);
    if (taken.m_bDefinition) {
        m_bTakingFromGenerator = true;
        FillHarmonicList();
        RecomputeWaveforms();
        m_bTakingFromGenerator = false;
    } else if (taken.m_bCalibration) {
        RecomputeWaveforms();
    }
    LoadControls();
}

void CMainDialog::FillHarmonicList()
{
    const WaveformDefinition& def = m_def;
    ::FillHarmonicList(*m_pNormalList, def.NormalTable(), m_units);
    ::FillHarmonicList(*m_pTransientList, def.TransientTable(), m_units);
}

void CMainDialog::RecomputeWaveforms()
{
    PrepareWaveformViews(m_def, *m_pNormalView, *m_pTransientView);
    m_synthesizer.RecomputeWaveforms(m_def, Calibration(), m_show, *m_pNormalView,
                                     *m_pTransientView);
    ShowInrushStages(m_def, *m_pNormalView, *m_pTransientView);
    m_pMeasurements->Follow(m_def, Calibration());
    m_pPhasorPane->Show(m_pMeasurements->Latest());
    ShowPlayedAngles();
    NoteDefinitionState();
}

// The calibration has been read for editing: the dialog edits a copy, and OK writes it back.
void CMainDialog::OpenCalibrationDialog()
{
    CalibrationTable copy = Calibration();
    if (!m_prompts.fnCalibrationDialog(this, copy))
        return;
    // Set here, not queued: the read that opened the dialog has ended and logged itself.
    m_strAction = QStringLiteral("Write calibration");
    // The write answers F4 too: a press that no tick has passed on, or whose release the
    // watch is still weighing, is dropped (a key still held counts again from the next tick).
    if (!m_sequencer.StartWriteCalibration(copy))
        return;
    LoadControls(); // the views follow the table once the generator holds it
    m_pF4Watch->ForgetPress();
    m_bF4Down = false;
}

void CMainDialog::ShowReadBackDifferences(const std::vector<FieldDifference>& differences)
{
    m_prompts.fnMessageBox(this, ReadBackDifferencesText(differences));
}

void CMainDialog::MessageBox(const std::string& strText)
{
    m_prompts.fnMessageBox(this, QString::fromStdString(strText));
}
