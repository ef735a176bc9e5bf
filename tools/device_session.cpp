/*
 * Holds one command's link to the generator. CDeviceSession joins a console host, the sequencer
 * session on a serial transport, and the pump that drives it. The constructor routes link messages
 * and trace entries to standard error. ChoosePort must succeed before any operation is started.
 * Each operation is started on the sequencer and passed to Finish, which pumps until the operation
 * is idle or an interrupt is asked for. ExitStatus then takes the host's outcome into the
 * session's definition and exported presets and maps it to an exit code. ParseDeviceArguments adds
 * the options every device command shares.
 */
#include "tools/device_session.h"

#include "device/operation_texts.h"
#include "device/transfer_request.h"
#include "link/modbus_codec.h"
#include "link/serial_transport.h"
#include "tools/argument_order.h"
#include "tools/command_output.h"
#include "tools/exit_codes.h"
#include "tools/generator_port.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {

// How long PumpOnce turns while an action runs before its caller looks again.
constexpr int kBusyWaitMs = 10;

} // namespace

QString ParseDeviceArguments(QCommandLineParser& parser, const QString& strCommand,
                             const QStringList& arguments, DeviceOptions& options, bool& bHelp)
{
    const QCommandLineOption portOption("port", "", "PORT");
    const QCommandLineOption traceOption("trace");
    const QCommandLineOption timingOption("timing");
    const QCommandLineOption helpOption(QStringList{"h", "help"});
    parser.addOptions({portOption, traceOption, timingOption, helpOption});
    // parse takes the first element as the program name, so "quarvexctl COMMAND" stands there in
    // the error and help texts.
    if (!parser.parse(QStringList{"quarvexctl " + strCommand} + ValuesAsValues(arguments)))
        return parser.errorText();
    bHelp = parser.isSet(helpOption);
    options.m_strPort = parser.value(portOption);
    if (parser.isSet(portOption) && options.m_strPort.isEmpty())
        return "--port needs a port";
    // The OR keeps a trace or timing that the caller's options already asked for.
    options.m_bTrace = options.m_bTrace || parser.isSet(traceOption);
    options.m_bTiming = options.m_bTiming || parser.isSet(timingOption);
    return {};
}

CDeviceSession::CDeviceSession(const QString& strCommand, const DeviceOptions& options)
    : m_strCommand(strCommand), m_options(options), m_host(strCommand),
      m_session(m_host, std::make_unique<CSerialTransport>()), m_pump(m_session)
{
    m_session.Master().SetMessageHandler(
        [this](const std::string& strText) { m_host.PrintError(QString::fromStdString(strText)); });
    if (m_options.m_bTrace || m_options.m_bTiming)
        m_session.Master().SetTraceSink([this](const TraceEntry& entry) { OnTrace(entry); });
    // Under --trace no progress line is drawn, so the trace lines are not mixed with it on
    // standard error.
    m_host.SetProgressShown(!m_options.m_bTrace);
}

CDeviceSession::~CDeviceSession()
{
    // A progress line still drawn is ended, so that anything printed later starts a line of its
    // own.
    m_host.EndProgress();
}

void CDeviceSession::OnTrace(const TraceEntry& entry)
{
    if (m_options.m_bTiming)
        m_timing.Add(entry);
    if (m_options.m_bTrace)
        ::PrintError(QString("%1 %2 %3\n")
                         .arg(entry.m_dwTick)
                         .arg(QChar(entry.m_kind))
                         .arg(QString::fromStdString(modbus::Printable(entry.m_strText))));
}

bool CDeviceSession::ChoosePort()
{
    PortId port;
    QString strError;
    if (!ChooseGeneratorPort(m_options.m_strPort, port, strError)) {
        PrintError(strError);
        return false;
    }
    m_session.Link().SetPort(port);
    return true;
}

int CDeviceSession::Finish(bool bStarted)
{
    // An operation that was not started is not pumped, and ExitStatus still takes whatever outcome
    // the host holds. An interrupt request stops the pumping and leads to Interrupted.
    if (bStarted && !m_pump.RunUntilIdle([] { return CInterruptGuard::Requested(); }))
        return Interrupted();
    return ExitStatus();
}

void CDeviceSession::PumpOnce(int nWaitMs)
{
    // While an operation is busy, the pump is kicked and the wait is capped; for example,
    // PumpOnce(500) waits only 10 ms.
    if (m_session.IsBusy()) {
        m_pump.Kick();
        nWaitMs = std::min(nWaitMs, kBusyWaitMs);
    }
    // The local event loop runs Qt's events until the single shot quits it after nWaitMs.
    QEventLoop loop;
    QTimer::singleShot(nWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

QString CDeviceSession::PortName() const
{
    return QString::fromStdString(m_session.Link().ChosenPort().OpenedName());
}

int CDeviceSession::ReadPreset(int nPreset)
{
    m_def.m_nPreset = nPreset;
    // Preset 0 goes through StartSelectNone, and every other preset through StartSelectPreset.
    return Finish(nPreset == 0 ? Sequencer().StartSelectNone(m_def)
                               : Sequencer().StartSelectPreset(m_def));
}

int CDeviceSession::ReadSamples(int nPreset)
{
    m_def.m_nPreset = nPreset;
    return Finish(Sequencer().StartReadSamples(nPreset));
}

// A write stopped between its first and its last page leaves storage that holds neither the
// old nor the new content; the operator must know which, so that a test does not go on with it.
int CDeviceSession::Interrupted()
{
    QString strText = "interrupted";
    // When a preset is half written, its name is added so that the operator knows which one to
    // write again.
    if (const std::optional<std::string> halfWritten = m_session.HalfWritten())
        strText += QString(": %1 is half written; write it again")
                       .arg(QString::fromStdString(*halfWritten));
    m_session.Cancel(); // closes the port; an export not complete is dropped
    PrintError(strText);
    // The exit status comes from CInterruptGuard; the help lists 128+N for signal N.
    return CInterruptGuard::ExitStatus();
}

// What went wrong on the status line (not in a message, which is printed already) is printed
// too.
int CDeviceSession::ExitStatus()
{
    m_host.EndProgress();
    // The timing report is printed after the progress line has ended, so it starts a line of its
    // own.
    if (m_options.m_bTiming) {
        const QString strReport = m_timing.Report(CDeviceLink::kBaudRate);
        if (!strReport.isEmpty())
            PrintError(strReport);
    }
    const std::optional<Outcome> outcome = m_host.TakeOutcome();
    if (!outcome)
        return kExitFailure; // refused without a word: something else was running
    CalibrationTable cal = Calibration();
    TakeInto(*outcome, m_def, cal);
    // The exported presets are kept so that Exported can hand them to the export command after
    // Finish.
    m_arExported = outcome->m_arExported;
    // The kind is classified before the switch, so a port held by another program is reported as
    // in use rather than as unavailable.
    const OutcomeKind kind = Classified(outcome->m_kind);
    switch (kind) {
    case OutcomeKind::requestFailed:
    case OutcomeKind::exceptionReply:
    case OutcomeKind::connectionLost:
    case OutcomeKind::portUnavailable:
    case OutcomeKind::portInUse:
        PrintError(QString::fromStdString(outcome->m_strText));
        break;
    case OutcomeKind::crcError:
        // The action went on with what was read: which block, and what the generator now holds.
        PrintError(QString::fromStdString(outcome->m_strText) + "; " + m_strWhatIsDone + ".");
        break;
    default:
        break;
    }
    return ExitCodeFor(kind);
}

// What the sequencer cannot tell apart: a port that another program holds.
OutcomeKind CDeviceSession::Classified(OutcomeKind kind)
{
    // Only portUnavailable is asked about further; every other kind passes through unchanged.
    if (kind == OutcomeKind::portUnavailable)
        return m_session.PortFailureKind();
    return kind;
}

int CDeviceSession::ReadFirmwareVersion(QString& strVersion)
{
    FirmwareReadResult result;
    m_session.StartReadFirmware(CModbusRequest::kDefaultAttempts,
                                [&result](const FirmwareReadResult& ended) { result = ended; });
    if (!m_pump.RunUntilIdle([] { return CInterruptGuard::Requested(); }))
        return Interrupted();
    // On failure the text is printed here and the exit code follows its kind; strVersion is filled
    // only when the read is done.
    if (result.m_kind != OutcomeKind::done) {
        PrintError(QString::fromStdString(result.m_strText));
        return ExitCodeFor(result.m_kind);
    }
    strVersion = QString::fromStdString(result.VersionText());
    return kExitOk;
}
