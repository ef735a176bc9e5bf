// The "Test plan..." window: a plan file opened and checked whole (its steps and schedule, or
// every problem of a refused plan), run on the generator the main window is connected to by
// plans/'s runner (the same one quarvexctl run drives), paused between steps or stopped
// between frames, and its record written (JSON and HTML) and opened at the end.
//
// The main window hands the window every outcome of the sequencer while a plan runs
// (OperationEnded) and keeps its own device actions refused meanwhile (IsRunning,
// RunningChanged); the runner is ticked by a timer, so the event loop never waits.
#pragma once

#include "app/message_box.h"
#include "app/operator_prompts.h"
#include "device/generator_session.h"
#include "plans/plan_file.h"
#include "plans/plan_runner.h"
#include "plans/plan_schedule.h"
#include "plans/session_plan_generator.h"

#include <QDialog>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class CPlanWindow;
}

class CPlanWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 5;

    // The session (which must outlive the window) is the main window's; fnPortName names its
    // port for the record.
    CPlanWindow(CGeneratorSession& session, std::function<QString()> fnPortName,
                QWidget* parent = nullptr);
    ~CPlanWindow() override;

    // Message boxes, the questions, the file and folder dialogs and the opening of the record;
    // tests replace them.
    void SetPrompts(OperatorPrompts prompts) { m_prompts = std::move(prompts); }
    using OpenUrlFn = std::function<void(const QUrl& url)>;
    void SetOpenUrl(OpenUrlFn fnOpenUrl) { m_fnOpenUrl = std::move(fnOpenUrl); }
    using FolderDialogFn = std::function<QString(QWidget* parent, const QString& folder)>;
    void SetFolderDialog(FolderDialogFn fnFolder) { m_fnChooseFolder = std::move(fnFolder); }

    // Reads and checks the plan; true when it can run. Remembered as the last plan.
    bool OpenPlan(const QString& strPath);
    // Starts the run; false (and says why) when there is nothing to run or the main window is
    // busy.
    bool StartRun();
    void PauseOrResume();
    void StopRun();
    // The folder the records go into; empty: beside the plan.
    void SetRecordFolder(const QString& strFolder);

    // A plan runs: from the firmware read before the first frame to the record written.
    bool IsRunning() const { return m_bRunning; }
    bool IsHeld() const { return m_pRunner && m_pRunner->IsHeld(); }
    // The last run's outcome ("done", "stopped", "failed"), the files of its record.
    const QString& OutcomeText() const { return m_strOutcome; }
    const QString& RecordJsonPath() const { return m_strJsonPath; }
    const QString& RecordHtmlPath() const { return m_strHtmlPath; }
    const QString& PlanPath() const { return m_strPlanPath; }

    // What the sequencer told the main window as an action ended, while a plan runs.
    void OperationEnded(const Outcome& outcome);
    // Pages of the write in work, as the sequencer tells the main window.
    void ShowWriteProgress(int nPagesDone, int nPagesTotal);
    // Asks the operator before a running plan is stopped by closing; true when it may close
    // (the run is then stopped and its record written).
    bool ConfirmClose();

signals:
    void RunningChanged(bool bRunning);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void OnOpen();
    void OnChooseRecordFolder();
    void OnTick();
    void ShowPlan();
    void ShowProblems(const std::vector<PlanProblem>& arProblems);
    void BeginRun(const QString& strFirmware);
    void FailBeforeStart(const std::string& strReason);
    void EndRun();
    void WriteRecord(const RunResult& result);
    void ShowProgress();
    void HighlightStep(std::size_t nRunStep);
    void UpdateButtons();
    void SetRunning(bool bRunning);
    static std::int64_t NowMs();

    std::unique_ptr<Ui::CPlanWindow> m_ui;
    CGeneratorSession& m_session;
    std::function<QString()> m_fnPortName;
    OperatorPrompts m_prompts;
    OpenUrlFn m_fnOpenUrl;
    FolderDialogFn m_fnChooseFolder;
    QString m_strPlanPath;
    QString m_strRecordFolder;
    std::optional<Plan> m_plan;
    Schedule m_schedule;
    std::unique_ptr<CSessionPlanGenerator> m_pGenerator;
    std::unique_ptr<CPlanRunner> m_pRunner;
    QTimer m_tickTimer;
    bool m_bRunning = false;
    bool m_bStopAsked = false; // before the firmware read has ended
    std::int64_t m_nRunStartMs = 0;
    QString m_strFirmware;
    QString m_strOutcome;
    QString m_strJsonPath;
    QString m_strHtmlPath;
};
