#include "tools/run_command.h"

#include "files/atomic_file.h"
#include "files/file_result.h"
#include "plans/plan_file.h"
#include "plans/plan_record.h"
#include "plans/plan_runner.h"
#include "plans/plan_schedule.h"
#include "qtshared/native_path.h"
#include "tools/command_output.h"
#include "tools/device_command_line.h"
#include "tools/exit_codes.h"
#include "tools/sequencer_plan_generator.h"

#include <QCommandLineOption>

#include <algorithm>
#include <chrono>

namespace {

const DeviceCommandSpec kRun = {
    "run",
    "quarvexctl [--port PORT] run PLAN [--report FILE] [--html FILE] [--csv FILE] [--dry-run]",
    "Runs a test plan (a TOML file, man quarvexctl: TEST PLANS): checks the whole plan and\n"
    "every definition file it names before anything is sent, writes each distinct waveform\n"
    "into a preset (verified by reading it back), then plays the steps in order, each for its\n"
    "seconds. Ctrl-C or SIGTERM stops it between frames; the record then says where.\n"
    "  --report FILE  the record as JSON: times, outcome, per step the preset, whether it was\n"
    "                 written and verified, the SHA-256 of the sample words read back, the "
    "readings\n"
    "  --html FILE    the record as one printable page, each step's waveforms drawn\n"
    "  --csv FILE     the steps of the record, one row each\n"
    "  --dry-run      check the plan and print the schedule with each write's wire time and the\n"
    "                 total; no port is opened\n",
    1, 1};

// The longest the loop sleeps while a step plays, so that a signal is seen at once.
constexpr int kIdleSliceMs = 5;

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* SignalName(int nExitStatus)
{
    switch (nExitStatus - 128) {
    case 1:
        return "SIGHUP";
    case 2:
        return "SIGINT";
    case 15:
        return "SIGTERM";
    default:
        return "a signal";
    }
}

struct RecordFiles
{
    QString m_strReport;
    QString m_strHtml;
    QString m_strCsv;
};

// The record is written also when a signal stopped the run (unlike other results, which a
// signal abandons): it is what says where the plan stopped.
bool WriteRecordFile(const QString& strPath, const std::string& strText)
{
    if (strPath.isEmpty())
        return true;
    QString strError;
    if (IsStandardOutput(strPath)) {
        if (WriteResult(strPath, QByteArray::fromStdString(strText), strError))
            return true;
    } else {
        const FileResult nResult = WriteWholeFile(NativePath(strPath), strText);
        if (nResult == frOk)
            return true;
        strError = QString("cannot write '%1': %2").arg(strPath, FileResultMessage(nResult));
    }
    PrintError("quarvexctl run: " + strError + "\n");
    return false;
}

bool WriteRecord(const RecordFiles& files, const RunRecord& record)
{
    bool bWritten = WriteRecordFile(files.m_strReport, RecordJson(record));
    bWritten = WriteRecordFile(files.m_strHtml, RecordHtml(record)) && bWritten;
    return WriteRecordFile(files.m_strCsv, RecordCsv(record)) && bWritten;
}

std::optional<Plan> ReadPlan(const QString& strPath)
{
    PlanReading reading = ReadPlanFile(NativePath(strPath));
    for (const PlanProblem& problem : reading.m_arProblems)
        PrintError("quarvexctl run: " + strPath + ": " + QString::fromStdString(problem.Text()) +
                   "\n");
    return std::move(reading.m_plan);
}

class CPlanRun
{
public:
    CPlanRun(const Plan& plan, const Schedule& schedule, CDeviceSession& session)
        : m_plan(plan), m_schedule(schedule), m_session(session), m_generator(session),
          m_runner(plan, schedule, m_generator)
    {
    }

    // Until the plan has ended or a signal stopped it.
    void Run()
    {
        m_runner.Start(NowMs());
        while (!m_runner.IsFinished()) {
            if (CInterruptGuard::Requested()) {
                m_runner.Stop(NowMs(), SignalName(CInterruptGuard::ExitStatus()));
                break;
            }
            m_session.PumpOnce(IdleWaitMs());
            m_generator.Pump();
            m_runner.Tick(NowMs());
            ShowStep();
        }
        if (m_nShownStep)
            PrintError("quarvexctl run: " + QString(RunOutcomeName(m_runner.Result().m_outcome)) +
                       (m_runner.Result().m_strReason.empty()
                            ? QString()
                            : ": " + QString::fromStdString(m_runner.Result().m_strReason)) +
                       "\n");
    }

    RunRecord Record(const QString& strFirmware)
    {
        RunPlace place{m_session.PortName().toStdString(), strFirmware.toStdString(),
                       m_generator.Calibration()};
        RunRecord record = MakeRunRecord(m_plan, m_schedule, m_runner.Result(), place);
        if (!m_session.Sequencer().CalibrationUnread())
            record.m_strCalibrationSha256 = CalibrationSha256(m_generator.Calibration());
        return record;
    }

    int ExitStatus()
    {
        switch (m_runner.Result().m_outcome) {
        case RunOutcome::done:
            return kExitOk;
        case RunOutcome::stopped:
            return CInterruptGuard::ExitStatus();
        default:
            return m_session.ExitCodeOf(
                m_generator.FailureKind().value_or(OutcomeKind::requestFailed));
        }
    }

private:
    int IdleWaitMs() const
    {
        const std::optional<std::int64_t> nDue = m_runner.NextDueMs();
        if (!nDue)
            return 0;
        return static_cast<int>(std::clamp<std::int64_t>(*nDue - NowMs(), 0, kIdleSliceMs));
    }

    // A line per step as it starts, so that an operator sees where the plan is.
    void ShowStep()
    {
        const std::size_t nStep = m_runner.CurrentStep();
        if (m_runner.IsFinished() || nStep >= m_schedule.m_arSteps.size() ||
            !m_runner.Result().m_arSteps[nStep].m_nStartedMs || nStep + 1 == m_nShownStep)
            return;
        m_nShownStep = nStep + 1;
        const ScheduledStep& scheduled = m_schedule.m_arSteps[nStep];
        const PlanStep& step = m_plan.m_arSteps[scheduled.m_nStep];
        PrintError(QString("quarvexctl run: step %1/%2 \"%3\", preset %4, %5 s\n")
                       .arg(nStep + 1)
                       .arg(m_schedule.m_arSteps.size())
                       .arg(QString::fromStdString(step.m_strName))
                       .arg(scheduled.m_nPreset)
                       .arg(step.m_fSeconds));
    }

    const Plan& m_plan;
    const Schedule& m_schedule;
    CDeviceSession& m_session;
    CSequencerPlanGenerator m_generator;
    CPlanRunner m_runner;
    std::size_t m_nShownStep = 0;
};

// The run could not begin (no port, no reply to the version read): a record that says so.
RunRecord FailedBeforeStart(const Plan& plan, const Schedule& schedule, CDeviceSession& session,
                            std::int64_t nStartMs)
{
    RunResult result;
    result.m_outcome = RunOutcome::failed;
    result.m_strReason = "the generator did not answer on " + session.PortName().toStdString();
    result.m_nStartMs = nStartMs;
    result.m_nEndMs = NowMs();
    result.m_arSteps.resize(schedule.m_arSteps.size());
    return MakeRunRecord(plan, schedule, result, {session.PortName().toStdString(), "", {}});
}

} // namespace

int RunRunCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption reportOption("report", "", "FILE");
    const QCommandLineOption htmlOption("html", "", "FILE");
    const QCommandLineOption csvOption("csv", "", "FILE");
    const QCommandLineOption dryRunOption("dry-run");
    parser.addOptions({reportOption, htmlOption, csvOption, dryRunOption});
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kRun, parser, arguments, args))
        return *nExit;
    const QString strPlan = args.m_arPositional[0];
    const std::optional<Plan> plan = ReadPlan(strPlan);
    if (!plan)
        return kExitUsage;
    const Schedule schedule = MakeSchedule(*plan);
    if (parser.isSet(dryRunOption))
        return PrintResult(kRun.m_szName, QString::fromStdString(ScheduleText(*plan, schedule)),
                           kExitOk);
    const RecordFiles files{parser.value(reportOption), parser.value(htmlOption),
                            parser.value(csvOption)};

    CDeviceSession session(kRun.m_szName, args.m_options);
    if (!session.ChoosePort())
        return kExitUsage;
    const std::int64_t nStartMs = NowMs();
    QString strFirmware;
    if (const int nExit = session.ReadFirmwareVersion(strFirmware); nExit != kExitOk) {
        WriteRecord(files, FailedBeforeStart(*plan, schedule, session, nStartMs));
        return nExit;
    }
    CPlanRun run(*plan, schedule, session);
    run.Run();
    const bool bWritten = WriteRecord(files, run.Record(strFirmware));
    const int nExit = run.ExitStatus();
    return nExit == kExitOk && !bWritten ? kExitFailure : nExit;
}
