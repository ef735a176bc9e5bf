#include "tools/serve_command.h"

#include "files/number_text.h"
#include "link/modbus_codec.h"
#include "tools/command_output.h"
#include "tools/device_command_line.h"
#include "tools/exit_codes.h"
#include "tools/interrupt_guard.h"
#include "tools/scpi_device.h"
#include "tools/scpi_server.h"
#include "tools/service_notify.h"
#include "tools/transfer_timing.h"

#include <QHostAddress>

#include <algorithm>
#include <optional>
#include <string>

namespace {

const DeviceCommandSpec kServe = {
    "serve", "quarvexctl [--port PORT] serve [--listen ADDRESS:PORT] [--idle-timeout SECONDS]",
    "Serves the generator as an SCPI instrument on a raw TCP socket (the VISA resource\n"
    "TCPIP0::host::5025::SOCKET) until SIGTERM or Ctrl-C, which end it within a second,\n"
    "between two frames, naming a preset it leaves half written. Prints \"quarvexctl serve:\n"
    "listening on ADDRESS:PORT\" once it listens. The generator's port is opened at once\n"
    "(its identity read), and again after the generator has gone away and come back.\n"
    "Status queries are answered at once, also during another client's transfer.\n"
    "Commands: see man quarvexctl.\n"
    "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:5025, this computer only;\n"
    "                         0.0.0.0:5025 lets every network reach the generator); port 0\n"
    "                         takes a free port\n"
    "  --idle-timeout SECONDS close a client that has neither sent nor read anything for\n"
    "                         so long (default 0: never; a full server closes the client\n"
    "                         idle longest for a new one in any case)\n",
    0, 0};

constexpr quint16 kScpiPort = 5025;
constexpr int kMostIdleSeconds = 7 * 24 * 3600;

// "127.0.0.1:5025", "0.0.0.0:0", "[::1]:5025". False for anything else.
bool ParseListenAddress(const QString& strText, QHostAddress& address, quint16& nPort)
{
    const qsizetype nColon = strText.lastIndexOf(':');
    if (nColon <= 0)
        return false;
    QString strHost = strText.left(nColon);
    if (strHost.startsWith('[') && strHost.endsWith(']'))
        strHost = strHost.mid(1, strHost.size() - 2);
    else if (strHost.contains(':'))
        return false; // an IPv6 address needs its brackets
    bool bNumber = false;
    const uint nValue = strText.mid(nColon + 1).toUInt(&bNumber, 10);
    if (!bNumber || nValue > 65535 || !address.setAddress(strHost))
        return false;
    nPort = static_cast<quint16>(nValue);
    return true;
}

// The start of a message for a line of --timing: its header and whatever short parameters
// follow, never the bytes of a block.
QString MessageStart(const std::string& strMessage)
{
    constexpr std::size_t kMostShown = 40;
    const std::size_t nEnd = std::min({strMessage.find('#'), strMessage.size(), kMostShown});
    return QString::fromStdString(modbus::Printable(strMessage.substr(0, nEnd))).trimmed();
}

QString TraceLine(const TraceEntry& entry)
{
    return QString("%1 %2 %3\n")
        .arg(entry.m_dwTick)
        .arg(QChar(entry.m_kind))
        .arg(QString::fromStdString(modbus::Printable(entry.m_strText)));
}

} // namespace

int RunServeCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption listenOption("listen", "", "ADDRESS:PORT",
                                          "127.0.0.1:" + QString::number(kScpiPort));
    parser.addOption(listenOption);
    const QCommandLineOption idleOption("idle-timeout", "", "SECONDS", "0");
    parser.addOption(idleOption);
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kServe, parser, arguments, args))
        return *nExit;
    QHostAddress address;
    quint16 nPort = 0;
    if (!ParseListenAddress(parser.value(listenOption), address, nPort))
        return DeviceUsageError(kServe, "--listen takes ADDRESS:PORT, such as 127.0.0.1:5025");
    const std::optional<int> nIdle = ParseWholeInt(parser.value(idleOption).toStdU16String());
    if (!nIdle || *nIdle < 0 || *nIdle > kMostIdleSeconds)
        return DeviceUsageError(kServe, "--idle-timeout takes whole seconds, 0 ... 604800");
    const int nIdleSeconds = *nIdle;

    CScpiDevice device(args.m_options.m_strPort);
    const bool bTrace = args.m_options.m_bTrace;
    const bool bTiming = args.m_options.m_bTiming;
    // Each message's transfer, measured from its first request to its last reply; the identity
    // read of the opening at start belongs to no message.
    CTransferTiming timing;
    bool bOpened = false;
    if (bTrace || bTiming)
        device.SetTraceSink([&](const TraceEntry& entry) {
            if (bTrace)
                PrintError(TraceLine(entry));
            if (bTiming && bOpened)
                timing.Add(entry);
        });
    CScpiServer server(device);
    if (bTiming)
        server.SetMessageDoneHandler([&](const std::string& strMessage) {
            const QString strReport = timing.Report(CDeviceLink::kBaudRate);
            if (!strReport.isEmpty())
                PrintError("quarvexctl serve: " + MessageStart(strMessage) + ": " + strReport +
                           "\n");
            timing = CTransferTiming();
        });
    server.SetIdleTimeout(nIdleSeconds);
    server.SetNoticeHandler(
        [](const QString& strNotice) { PrintError("quarvexctl serve: " + strNotice + "\n"); });
    QString strError;
    if (!server.Listen(address, nPort, strError)) {
        PrintError(QString("quarvexctl serve: cannot listen on %1: %2\n")
                       .arg(parser.value(listenOption), strError));
        return kExitFailure;
    }
    PrintOutput("quarvexctl serve: listening on " + server.ListeningAddress() + "\n");
    device.OpenAhead([&bOpened] { bOpened = true; });
    const CServiceNotify serviceManager; // ready, and the watchdog kept fed by the loop below
    server.Run([] { return CInterruptGuard::Requested(); });
    // A write cut off leaves storage that holds neither the old nor the new content: the
    // operator must know which, so that a test does not go on with it.
    if (const std::optional<std::string> halfWritten = device.Stop())
        PrintError(QString("quarvexctl serve: stopped: %1 is half written; write it again\n")
                       .arg(QString::fromStdString(*halfWritten)));
    return kExitOk;
}
