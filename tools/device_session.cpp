#include "tools/device_session.h"

#include "device/firmware_version_read.h"
#include "device/operation_texts.h"
#include "device/transfer_request.h"
#include "link/modbus_codec.h"
#include "link/port_discovery.h"
#include "link/port_settings.h"
#include "link/serial_transport.h"
#include "link/system_adapter_source.h"
#include "tools/argument_order.h"
#include "tools/command_output.h"
#include "tools/exit_codes.h"

#include <QSettings>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// How long one wait for reply bytes lasts before Ctrl-C and the time-outs are looked at again.
constexpr int kWaitSliceMs = 10;

} // namespace

QString ParseDeviceArguments(QCommandLineParser& parser, const QString& strCommand,
                             const QStringList& arguments, DeviceOptions& options, bool& bHelp)
{
    const QCommandLineOption portOption("port", "", "PORT");
    const QCommandLineOption traceOption("trace");
    const QCommandLineOption timingOption("timing");
    const QCommandLineOption helpOption(QStringList{"h", "help"});
    parser.addOptions({portOption, traceOption, timingOption, helpOption});
    if (!parser.parse(QStringList{"quarvexctl " + strCommand} + ValuesAsValues(arguments)))
        return parser.errorText();
    bHelp = parser.isSet(helpOption);
    options.m_strPort = parser.value(portOption);
    if (parser.isSet(portOption) && options.m_strPort.isEmpty())
        return "--port needs a port";
    options.m_bTrace = options.m_bTrace || parser.isSet(traceOption);
    options.m_bTiming = options.m_bTiming || parser.isSet(timingOption);
    return {};
}

CDeviceSession::CDeviceSession(const QString& strCommand, const DeviceOptions& options)
    : m_strCommand(strCommand), m_options(options), m_host(strCommand),
      m_master(std::make_unique<CSerialTransport>()), m_link(m_master), m_sequencer(m_host, m_link)
{
    m_master.SetMessageHandler(
        [this](const std::string& strText) { m_host.PrintError(QString::fromStdString(strText)); });
    if (m_options.m_bTrace || m_options.m_bTiming)
        m_master.SetTraceSink([this](const TraceEntry& entry) { OnTrace(entry); });
    m_host.SetProgressShown(!m_options.m_bTrace);
}

CDeviceSession::~CDeviceSession()
{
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
    if (!m_options.m_strPort.isEmpty()) {
        m_link.SetPort(PortFromName(m_options.m_strPort.toStdString()));
        return true;
    }
    CSystemAdapterSource source;
    QSettings settings("Tamberlin", "quarvex");
    const PortId remembered = LoadRememberedPort(settings);
    const PortList list = DiscoverPorts(source, {}, remembered);
    if (list.m_nSelection < 0) {
        PrintError(
            remembered.IsValid()
                ? QString("no generator found and the port remembered, %1, is not there; "
                          "give one with --port")
                      .arg(QString::fromStdString(remembered.OpenedName()))
                : QString("no generator found and no port remembered; give one with --port"));
        return false;
    }
    m_link.SetPort(list.m_arEntries[static_cast<std::size_t>(list.m_nSelection)].m_port);
    return true;
}

int CDeviceSession::FramesParsed() const
{
    return m_master.GoodFrames() + m_master.BadFrames();
}

void CDeviceSession::WaitForReply(int nFramesBefore)
{
    if (FramesParsed() == nFramesBefore && m_master.IsOpen())
        m_master.Transport().WaitForBytes(kWaitSliceMs);
}

int CDeviceSession::Finish(bool bStarted)
{
    while (bStarted && m_sequencer.IsBusy()) {
        if (CInterruptGuard::Requested())
            return Interrupted();
        const int nFrames = FramesParsed();
        m_sequencer.Advance();
        if (m_sequencer.IsBusy())
            WaitForReply(nFrames);
    }
    return ExitStatus();
}

void CDeviceSession::PumpOnce(int nWaitMs)
{
    const int nFrames = FramesParsed();
    m_sequencer.Advance();
    if (m_sequencer.IsBusy()) {
        if (FramesParsed() == nFrames && m_master.IsOpen())
            m_master.Transport().WaitForBytes(std::min(nWaitMs, kWaitSliceMs));
    } else if (nWaitMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(nWaitMs));
    }
}

void CDeviceSession::CancelAndClose()
{
    m_sequencer.Cancel();
    m_master.Close();
}

QString CDeviceSession::PortName() const
{
    return QString::fromStdString(m_link.ChosenPort().OpenedName());
}

int CDeviceSession::ReadPreset(int nPreset)
{
    m_def.m_nPreset = nPreset;
    return Finish(nPreset == 0 ? m_sequencer.StartSelectNone(m_def)
                               : m_sequencer.StartSelectPreset(m_def));
}

int CDeviceSession::ReadSamples(int nPreset)
{
    m_def.m_nPreset = nPreset;
    return Finish(m_sequencer.StartReadSamples(nPreset));
}

// A write stopped between its first and its last page leaves storage that holds neither the
// old nor the new content; the operator must know which, so that a test does not go on with it.
QString CDeviceSession::InterruptedText() const
{
    switch (m_sequencer.Operation()) {
    case DeviceOp::writePreset:
        return QString("interrupted: preset %1 is half written; write it again")
            .arg(m_def.m_nPreset);
    case DeviceOp::writeCalibration:
        return "interrupted: the calibration is half written; write it again";
    default:
        return "interrupted";
    }
}

int CDeviceSession::Interrupted()
{
    const QString strText = InterruptedText(); // before Cancel forgets the operation
    m_sequencer.Cancel();                      // drops an export file that is not complete
    m_master.Close();
    PrintError(strText);
    return CInterruptGuard::ExitStatus();
}

// What went wrong on the status line (not in a message, which is printed already) is printed
// too.
int CDeviceSession::ExitStatus()
{
    m_host.EndProgress();
    if (m_options.m_bTiming) {
        const QString strReport = m_timing.Report(CDeviceLink::kBaudRate);
        if (!strReport.isEmpty())
            PrintError(strReport);
    }
    const std::optional<Outcome> outcome = m_host.TakeOutcome();
    if (!outcome)
        return kExitFailure; // refused without a word: something else was running
    TakeInto(*outcome, m_def, m_cal);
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

// What the sequencer cannot tell apart: a port that another program holds, and a file of a
// command that only writes one.
OutcomeKind CDeviceSession::Classified(OutcomeKind kind)
{
    if (kind == OutcomeKind::portUnavailable && m_master.Transport().PortInUse())
        return OutcomeKind::portInUse;
    if (kind == OutcomeKind::fileError && m_bFilesAreOutputs)
        return OutcomeKind::outputFailed;
    return kind;
}

int CDeviceSession::ReadFirmwareVersion(QString& strVersion)
{
    if (!m_link.EnsureOpen()) {
        const PortId& port = m_link.ChosenPort();
        QString strText = OperationTexts::kUnableToOpen + QString::fromStdString(port.OpenedName());
        if (!m_master.LastError().empty())
            strText += ": " + QString::fromStdString(m_master.LastError());
        PrintError(strText);
        return ExitCodeFor(Classified(OutcomeKind::portUnavailable));
    }
    CFirmwareVersionRead read(m_master, CModbusRequest::kDefaultAttempts);
    while (!read.IsRead() && !read.HasFailed()) {
        if (CInterruptGuard::Requested())
            return Interrupted();
        if (!m_master.IsOpen()) {
            PrintError(OperationTexts::kConnectionLost +
                       QString::fromStdString(m_link.ChosenPort().OpenedName() + ": " +
                                              m_master.LastError()));
            return ExitCodeFor(OutcomeKind::connectionLost);
        }
        const int nFrames = FramesParsed();
        m_master.Poll();
        read.Step();
        WaitForReply(nFrames);
    }
    if (read.WasRefused()) {
        PrintError(
            QString::fromStdString(OperationTexts::ExceptionReplyText(read.ExceptionCode())));
        return ExitCodeFor(OutcomeKind::exceptionReply);
    }
    if (read.HasFailed()) {
        PrintError(OperationTexts::kRequestFailed);
        return ExitCodeFor(OutcomeKind::requestFailed);
    }
    strVersion = QString::fromStdString(read.VersionText());
    return kExitOk;
}
