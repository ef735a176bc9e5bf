/*
 * Drives the test-plan dialog. Opening a plan file either fills the step table with its schedule
 * or lists the problems that refused it. A run starts with a firmware read: its callback calls
 * BeginRun, which builds the generator adapter and the runner, or FailBeforeStart, which writes a
 * failed record. While the runner exists, a timer calls OnTick every kTickMs milliseconds to pump
 * the adapter and tick the runner until it finishes; EndRun then writes the JSON and HTML record
 * and drops both objects. m_bRunning spans from the firmware read to the written record, and
 * SetRunning and UpdateButtons keep the buttons and RunningChanged in step with it.
 */
#include "app/plan_window.h"

#include "files/atomic_file.h"
#include "files/file_result.h"
#include "plans/plan_record.h"
#include "plans/wire_time.h"
#include "qtshared/native_path.h"
#include "qtshared/program_settings.h"
#include "ui_plan_window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidgetItem>

#include <algorithm>
#include <chrono>

namespace {

// Settings keys for the last opened plan and the chosen record folder; the constructor reads both
// back.
const char kLastPlanKey[] = "Files/LastPlan";
const char kRecordFolderKey[] = "Files/PlanRecordFolder";
const char kPlanFilter[] = "Test plans (*.toml);;All files (*)";
// Both progress bars run from 0 to this range, so BarValue shows a fraction in thousandths.
constexpr int kBarRange = 1000;

QString Text(const std::string& str)
{
    return QString::fromStdString(str);
}

QString Number(double fValue)
{
    return QString::number(fValue, 'g', 10);
}

// Cells go into consecutive columns from 0, and the table takes ownership of each new item.
void FillRow(QTableWidget* pTable, int nRow, const QStringList& arCells)
{
    for (int nColumn = 0; nColumn < arCells.size(); ++nColumn)
        pTable->setItem(nRow, nColumn, new QTableWidgetItem(arCells[nColumn]));
}

// clear() drops both the items and the header labels, so the same table is rebuilt from nothing
// for either the steps or the problems; the rows are sized first so FillRow can set each row by
// index.
void SetHeader(QTableWidget* pTable, const QStringList& arHeads, int nRows)
{
    pTable->clear();
    pTable->setColumnCount(static_cast<int>(arHeads.size()));
    pTable->setHorizontalHeaderLabels(arHeads);
    pTable->setRowCount(nRows);
    pTable->horizontalHeader()->setStretchLastSection(true);
    pTable->verticalHeader()->setVisible(false);
}

// Clamps before scaling and truncates: 0.4567 gives 456, 1.3 gives 1000 and -0.2 gives 0.
int BarValue(double fFraction)
{
    return static_cast<int>(std::clamp(fFraction, 0.0, 1.0) * kBarRange);
}

} // namespace

// The default prompts, URL opening and folder dialog are the real Qt ones; the header's setters
// replace them. The last plan is reopened only when its file still exists, so a moved plan leaves
// the window empty instead of showing a read failure.
CPlanWindow::CPlanWindow(CGeneratorSession& session, std::function<QString()> fnPortName,
                         QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CPlanWindow>()), m_session(session),
      m_fnPortName(std::move(fnPortName)), m_prompts(StandardPrompts()),
      m_fnOpenUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      m_fnChooseFolder([](QWidget* pParent, const QString& strFolder) {
          return QFileDialog::getExistingDirectory(pParent, "Folder of the records", strFolder);
      })
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_ui->planProgress->setRange(0, kBarRange);
    m_ui->stepProgress->setRange(0, kBarRange);
    connect(m_ui->openButton, &QPushButton::clicked, this, &CPlanWindow::OnOpen);
    connect(m_ui->recordFolderButton, &QPushButton::clicked, this,
            &CPlanWindow::OnChooseRecordFolder);
    connect(m_ui->runButton, &QPushButton::clicked, this, &CPlanWindow::StartRun);
    connect(m_ui->pauseButton, &QPushButton::clicked, this, &CPlanWindow::PauseOrResume);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &CPlanWindow::StopRun);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CPlanWindow::close);
    // The timer runs only between BeginRun and EndRun.
    m_tickTimer.setInterval(kTickMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &CPlanWindow::OnTick);
    // An absent or empty setting means records go beside the plan.
    SetRecordFolder(ProgramSettings().value(kRecordFolderKey).toString());
    const QString strLast = ProgramSettings().value(kLastPlanKey).toString();
    if (!strLast.isEmpty() && QFileInfo::exists(strLast))
        OpenPlan(strLast);
    // Needed even when no plan was opened, so that Run starts disabled.
    UpdateButtons();
}

CPlanWindow::~CPlanWindow()
{
    // During the firmware read, StopRun only sets m_bStopAsked; with a runner it writes the
    // stopped record.
    if (m_bRunning)
        StopRun();
}

// Wall-clock milliseconds since the epoch; WriteRecord turns the run's start stamp into the local
// time in the record's file name.
std::int64_t CPlanWindow::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void CPlanWindow::OnOpen()
{
    FileDialogRequest request;
    request.m_strFilter = kPlanFilter;
    // Starts in the open plan's folder, or in the definition folder when no plan has been opened
    // yet.
    request.m_strFolder =
        m_strPlanPath.isEmpty() ? DefinitionFolder() : QFileInfo(m_strPlanPath).absolutePath();
    const QString strPath = m_prompts.fnOpenFile(this, request);
    if (!strPath.isEmpty())
        OpenPlan(strPath);
}

void CPlanWindow::OnChooseRecordFolder()
{
    // Offers the current record folder, or the plan's folder while records go beside the plan; a
    // cancelled dialog returns an empty string, which keeps the current choice.
    const QString strFolder =
        m_fnChooseFolder(this, m_strRecordFolder.isEmpty() ? QFileInfo(m_strPlanPath).absolutePath()
                                                           : m_strRecordFolder);
    if (!strFolder.isEmpty())
        SetRecordFolder(strFolder);
}

void CPlanWindow::SetRecordFolder(const QString& strFolder)
{
    m_strRecordFolder = strFolder;
    // Saved at once, even when empty, which brings back records beside the plan.
    ProgramSettings().setValue(kRecordFolderKey, strFolder);
    m_ui->recordFolderLabel->setText(strFolder.isEmpty()
                                         ? QString("Record beside the plan")
                                         : "Record in " + QDir::toNativeSeparators(strFolder));
}

bool CPlanWindow::OpenPlan(const QString& strPath)
{
    // Refused while running, since the runner was built from m_plan and m_schedule.
    if (m_bRunning)
        return false;
    m_strPlanPath = strPath;
    // Remembered even when the plan turns out to be refused, so the next start reopens it and
    // shows its problems again.
    ProgramSettings().setValue(kLastPlanKey, strPath);
    m_ui->fileLabel->setText(QDir::toNativeSeparators(strPath));
    // A read yields either a plan or its problems; an empty m_plan disables Run and makes StartRun
    // refuse.
    PlanReading reading = ReadPlanFile(NativePath(strPath));
    m_plan = std::move(reading.m_plan);
    m_ui->planProgress->setValue(0);
    m_ui->stepProgress->setValue(0);
    if (m_plan) {
        m_schedule = MakeSchedule(*m_plan);
        ShowPlan();
    } else {
        m_schedule = {};
        ShowProblems(reading.m_arProblems);
    }
    UpdateButtons();
    return m_plan.has_value();
}

void CPlanWindow::ShowPlan()
{
    m_ui->titleLabel->setText("<b>" + Text(m_plan->m_strTitle).toHtmlEscaped() + "</b>");
    const auto nRows = static_cast<int>(m_schedule.m_arSteps.size());
    SetHeader(m_ui->stepTable, {"#", "Step", "Preset", "Frequency (Hz)", "Seconds", "Source"},
              nRows);
    for (int nRow = 0; nRow < nRows; ++nRow) {
        // Rows follow the schedule, not the plan: each entry points back to its plan step by
        // m_nStep, and when the plan repeats, the zero-based m_nRound 0 is shown as round 1.
        const ScheduledStep& scheduled = m_schedule.m_arSteps[static_cast<std::size_t>(nRow)];
        const PlanStep& step = m_plan->m_arSteps[scheduled.m_nStep];
        QString strName = Text(step.m_strName);
        if (m_plan->m_nRepeat > 1)
            strName += QString(" (round %1)").arg(scheduled.m_nRound + 1);
        FillRow(m_ui->stepTable, nRow,
                {QString::number(nRow + 1), strName, QString::number(scheduled.m_nPreset),
                 Number(step.m_fFrequency), Number(step.m_fSeconds),
                 Text(m_plan->m_arWaveforms[step.m_nWaveform].m_strLabel)});
    }
    m_ui->stepTable->resizeColumnsToContents();
    m_ui->scheduleText->setPlainText(Text(ScheduleText(*m_plan, m_schedule)));
    // The total is shown to one decimal, so 12.345 s reads 12.3.
    m_ui->stateLabel->setText(QString("%1 steps, %2 writes, about %3 s in all. Ready to run.")
                                  .arg(nRows)
                                  .arg(m_schedule.m_nWrites)
                                  .arg(QString::number(m_schedule.TotalSeconds(), 'f', 1)));
}

void CPlanWindow::ShowProblems(const std::vector<PlanProblem>& arProblems)
{
    m_ui->titleLabel->setText("<b>This plan is refused: nothing of it can run.</b>");
    SetHeader(m_ui->stepTable, {"Line", "Step", "Key", "Reason"},
              static_cast<int>(arProblems.size()));
    for (std::size_t k = 0; k < arProblems.size(); ++k) {
        const PlanProblem& problem = arProblems[k];
        // A line number of 0 leaves the Line cell blank.
        FillRow(m_ui->stepTable, static_cast<int>(k),
                {problem.m_nLine ? QString::number(problem.m_nLine) : QString(),
                 Text(problem.m_strWhere), Text(problem.m_strKey), Text(problem.m_strReason)});
    }
    m_ui->stepTable->resizeColumnsToContents();
    QStringList arLines;
    for (const PlanProblem& problem : arProblems)
        arLines << Text(problem.Text());
    m_ui->scheduleText->setPlainText(arLines.join('\n'));
    m_ui->stateLabel->setText(
        QString("Run refused: %1 problem(s) to mend in the plan.").arg(arProblems.size()));
}

// Returns true once the read is asked for, even when it is refused at once and FailBeforeStart has
// already written a failed record; false only for the three refusals, which change no state.
bool CPlanWindow::StartRun()
{
    if (m_bRunning)
        return false;
    if (!m_plan) {
        // With a path but no plan, the state label still holds ShowProblems' refusal text, which
        // the message repeats.
        m_prompts.fnMessageBox(this, m_strPlanPath.isEmpty()
                                         ? QString("Open a test plan first.")
                                         : "The plan is refused: " + m_ui->stateLabel->text());
        return false;
    }
    if (m_session.IsBusy()) {
        m_prompts.fnMessageBox(this, "The generator is busy with another operation: run the "
                                     "plan once it has ended.");
        return false;
    }
    // Clears the last run's outcome and record paths so that the accessors never report an earlier
    // run.
    m_bStopAsked = false;
    m_strOutcome.clear();
    m_strJsonPath.clear();
    m_strHtmlPath.clear();
    // Stamped before the firmware read, so a run that fails there still has a start time for its
    // record and its file name.
    m_nRunStartMs = NowMs();
    SetRunning(true);
    m_ui->stateLabel->setText("Reading the generator's firmware version...");
    // The callback runs when the session's read ends; an empty error text is replaced by one
    // naming the port that fnPortName gives.
    const bool bStarted = m_session.StartReadFirmware(5, [this](const FirmwareReadResult& read) {
        if (read.m_kind == OutcomeKind::done)
            BeginRun(Text(read.VersionText()));
        else
            FailBeforeStart(read.m_strText.empty()
                                ? "the generator did not answer on " + m_fnPortName().toStdString()
                                : read.m_strText);
    });
    // A read the session will not start ends the run at once with a failed record.
    if (!bStarted)
        FailBeforeStart("the generator is busy");
    return true;
}

// The runner is built only here, once the firmware is known, so a null m_pRunner marks the
// firmware-read phase for StopRun, UpdateButtons and ShowWriteProgress.
void CPlanWindow::BeginRun(const QString& strFirmware)
{
    m_strFirmware = strFirmware;
    m_pGenerator = std::make_unique<CSessionPlanGenerator>(m_session);
    m_pRunner = std::make_unique<CPlanRunner>(*m_plan, m_schedule, *m_pGenerator);
    if (m_bStopAsked)
        m_pRunner->Pause(); // held before the first step: the stop then sends nothing
    m_pRunner->Start(NowMs());
    m_tickTimer.start();
    // A stop asked during the read is carried out now that a runner exists; otherwise the first
    // tick runs at once instead of a tick interval later.
    if (m_bStopAsked)
        StopRun();
    else
        OnTick();
}

// Built by hand since no runner exists; the steps are sized to the schedule so the record has one
// default entry per scheduled step.
void CPlanWindow::FailBeforeStart(const std::string& strReason)
{
    RunResult result;
    result.m_outcome = RunOutcome::failed;
    result.m_strReason = strReason;
    result.m_nStartMs = m_nRunStartMs;
    result.m_nEndMs = NowMs();
    result.m_arSteps.resize(m_schedule.m_arSteps.size());
    WriteRecord(result);
    SetRunning(false);
}

void CPlanWindow::OperationEnded(const Outcome& outcome)
{
    // Outcomes are forwarded only from BeginRun to EndRun; during the firmware read or outside a
    // run they are dropped here.
    if (m_pGenerator)
        m_pGenerator->OnOperationEnded(outcome);
}

void CPlanWindow::ShowWriteProgress(int nPagesDone, int nPagesTotal)
{
    // Ignored outside a run, during the firmware read and for a page total of zero, which would
    // divide by zero.
    if (!m_bRunning || !m_pRunner || nPagesTotal <= 0)
        return;
    const std::size_t nStep = m_pRunner->CurrentStep();
    // Only while the current step has not started playing: after that, ShowProgress drives the
    // step bar with play time. 3 of 8 pages gives 375.
    if (nStep < m_pRunner->Result().m_arSteps.size() &&
        !m_pRunner->Result().m_arSteps[nStep].m_nStartedMs)
        m_ui->stepProgress->setValue(
            BarValue(static_cast<double>(nPagesDone) / static_cast<double>(nPagesTotal)));
}

void CPlanWindow::OnTick()
{
    if (!m_pRunner)
        return;
    // The adapter is pumped before the runner is ticked with the current time; a finished runner
    // ends the run from the timer.
    m_pGenerator->Pump();
    m_pRunner->Tick(NowMs());
    if (m_pRunner->IsFinished())
        EndRun();
    else
        ShowProgress();
}

void CPlanWindow::ShowProgress()
{
    const std::size_t nStep = m_pRunner->CurrentStep();
    const RunResult& result = m_pRunner->Result();
    if (nStep >= result.m_arSteps.size())
        return;
    HighlightStep(nStep);
    const ScheduledStep& scheduled = m_schedule.m_arSteps[nStep];
    const PlanStep& step = m_plan->m_arSteps[scheduled.m_nStep];
    const QString strStep = QString("Step %1 of %2, \"%3\"")
                                .arg(nStep + 1)
                                .arg(m_schedule.m_arSteps.size())
                                .arg(Text(step.m_strName));
    // Plan progress counts seconds: the step's scheduled start plus the time played, capped at the
    // step's length, over the schedule's total.
    double fDone = scheduled.m_fStart;
    // A 10 s step started 4200 ms ago gives fPlayed 4.2 and a step bar of 420; with m_fStart 30 in
    // a 100 s schedule, the plan bar reaches 342.
    if (const auto& nStarted = result.m_arSteps[nStep].m_nStartedMs) {
        const double fPlayed = static_cast<double>(NowMs() - *nStarted) / 1000.0;
        fDone += std::min(fPlayed, step.m_fSeconds);
        // A zero-length step shows a full bar instead of dividing by zero.
        m_ui->stepProgress->setValue(step.m_fSeconds > 0 ? BarValue(fPlayed / step.m_fSeconds)
                                                         : kBarRange);
        m_ui->stateLabel->setText(
            strStep +
            QString(": preset %1 plays, %2 of %3 s")
                .arg(scheduled.m_nPreset)
                .arg(QString::number(std::min(fPlayed, step.m_fSeconds), 'f', 1))
                .arg(Number(step.m_fSeconds)) +
            (m_pRunner->IsPauseAsked() ? QString(" - pausing after this step") : QString()));
    } else if (m_pRunner->IsHeld()) {
        // Held before the step's write began, so the step bar goes back to zero.
        m_ui->stepProgress->setValue(0);
        m_ui->stateLabel->setText("Paused before " + strStep + ". Resume goes on.");
    } else {
        // Neither playing nor held: the preset is being written, and ShowWriteProgress moves the
        // step bar meanwhile.
        m_ui->stateLabel->setText(
            strStep + QString(": writing and selecting preset %1").arg(scheduled.m_nPreset));
    }
    // The plan bar never moves back, even when fDone comes out lower than an earlier tick's.
    if (m_schedule.TotalSeconds() > 0)
        m_ui->planProgress->setValue(
            std::max(m_ui->planProgress->value(), BarValue(fDone / m_schedule.TotalSeconds())));
    UpdateButtons();
}

// Table rows are in schedule order, so the run step index is the row; selecting only on a change
// keeps each tick from scrolling the view back.
void CPlanWindow::HighlightStep(std::size_t nRunStep)
{
    const int nRow = static_cast<int>(nRunStep);
    if (m_ui->stepTable->currentRow() == nRow)
        return;
    m_ui->stepTable->selectRow(nRow);
    if (QTableWidgetItem* pItem = m_ui->stepTable->item(nRow, 0))
        m_ui->stepTable->scrollToItem(pItem);
}

void CPlanWindow::PauseOrResume()
{
    if (!m_pRunner || m_pRunner->IsFinished())
        return;
    // A pause asked a second time is a resume; ShowProgress then refreshes the label and the
    // button text at once.
    if (m_pRunner->IsPauseAsked())
        m_pRunner->Resume(NowMs());
    else
        m_pRunner->Pause();
    ShowProgress();
}

void CPlanWindow::StopRun()
{
    if (!m_bRunning)
        return;
    if (!m_pRunner) { // the firmware read is under way: stop as soon as it has ended
        m_bStopAsked = true;
        return;
    }
    // The reason goes into the record that EndRun writes.
    m_pRunner->Stop(NowMs(), "stopped by the operator");
    EndRun();
}

void CPlanWindow::EndRun()
{
    m_tickTimer.stop();
    // Copied, since the runner is reset below. The bars are filled only for a finished run, so a
    // stopped or failed run leaves them where it got to.
    const RunResult result = m_pRunner->Result();
    if (result.m_outcome == RunOutcome::done) {
        m_ui->planProgress->setValue(kBarRange);
        m_ui->stepProgress->setValue(kBarRange);
    }
    WriteRecord(result);
    m_pRunner.reset();
    m_pGenerator.reset(); // "Verify after write" as the operator left it
    SetRunning(false);
}

void CPlanWindow::WriteRecord(const RunResult& result)
{
    const RunPlace place{m_fnPortName().toStdString(), m_strFirmware.toStdString(),
                         m_session.Calibration().Table()};
    RunRecord record = MakeRunRecord(*m_plan, m_schedule, result, place);
    // The calibration checksum is added only once the calibration has been read.
    if (!m_session.Sequencer().CalibrationUnread())
        record.m_strCalibrationSha256 = CalibrationSha256(m_session.Calibration().Table());
    m_strOutcome = Text(record.m_strOutcome);
    const QFileInfo plan(m_strPlanPath);
    const QString strFolder = m_strRecordFolder.isEmpty() ? plan.absolutePath() : m_strRecordFolder;
    // Named after the plan and the run's local start: sweep.toml started at 14:03:07 gives
    // sweep-yyyyMMdd-140307 with that day's date, plus .json and .html.
    const QString strBase = QDir(strFolder).filePath(
        plan.completeBaseName() + "-" +
        QDateTime::fromMSecsSinceEpoch(result.m_nStartMs).toString("yyyyMMdd-HHmmss"));
    QString strSaid = "Outcome: " + m_strOutcome +
                      (result.m_strReason.empty() ? QString() : " - " + Text(result.m_strReason));
    QStringList arFailures;
    const std::pair<QString, std::string> arFiles[] = {{strBase + ".json", RecordJson(record)},
                                                       {strBase + ".html", RecordHtml(record)}};
    // Both files are tried even after a failure, each failure giving one line of the message.
    for (const auto& [strPath, strText] : arFiles) {
        const FileResult nResult = WriteWholeFile(NativePath(strPath), strText);
        if (nResult != frOk)
            arFailures << QString("The record %1 cannot be written: %2")
                              .arg(QDir::toNativeSeparators(strPath), FileResultMessage(nResult));
    }
    // The paths are kept only when both files were written; the HTML record is then opened, and
    // failures go to a message box instead.
    if (arFailures.isEmpty()) {
        m_strJsonPath = arFiles[0].first;
        m_strHtmlPath = arFiles[1].first;
        strSaid += ". Record: " + QDir::toNativeSeparators(m_strJsonPath);
    }
    m_ui->stateLabel->setText(strSaid);
    if (!arFailures.isEmpty())
        m_prompts.fnMessageBox(this, arFailures.join('\n'));
    else
        m_fnOpenUrl(QUrl::fromLocalFile(m_strHtmlPath));
}

void CPlanWindow::SetRunning(bool bRunning)
{
    // Acts only on a change, so RunningChanged is emitted once per transition.
    if (m_bRunning == bRunning)
        return;
    m_bRunning = bRunning;
    UpdateButtons();
    emit RunningChanged(bRunning);
}

void CPlanWindow::UpdateButtons()
{
    m_ui->openButton->setEnabled(!m_bRunning);
    m_ui->recordFolderButton->setEnabled(!m_bRunning);
    m_ui->runButton->setEnabled(!m_bRunning && m_plan.has_value());
    // Pause needs a runner, so it stays disabled during the firmware read while Stop is already
    // enabled.
    m_ui->pauseButton->setEnabled(m_bRunning && m_pRunner);
    m_ui->pauseButton->setText(m_pRunner && m_pRunner->IsPauseAsked() ? "Res&ume" : "&Pause");
    m_ui->stopButton->setEnabled(m_bRunning);
}

bool CPlanWindow::ConfirmClose()
{
    if (!m_bRunning)
        return true;
    // Asks only while running; a yes stops the run before the close goes on.
    if (!m_prompts.fnConfirm(this, "A test plan is running. Stop it (the record says where) "
                                   "and close?"))
        return false;
    StopRun();
    return true;
}

void CPlanWindow::closeEvent(QCloseEvent* event)
{
    // The title-bar close and Escape through reject both pass through ConfirmClose, so neither
    // ends a run without the question.
    if (!ConfirmClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CPlanWindow::reject()
{
    if (ConfirmClose())
        QDialog::reject();
}
