// quarvexctl serve as VISA clients reach it: real TCP connections to the built program, the
// virtual generator on a real pseudo-terminal behind it. What is checked is what the clients
// get back and what reached the generator, in what order; never how fast.
#include "device/register_map.h"
#include "files/definition_file.h"
#include "sim/pty_server.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kDeadlineMs = 60000;

// One client connection; answers read line by line, a block as a whole.
class CClient
{
public:
    explicit CClient(quint16 nPort)
    {
        m_socket.connectToHost("127.0.0.1", nPort);
        m_bConnected = m_socket.waitForConnected(kDeadlineMs);
    }

    bool Connected() const { return m_bConnected; }

    void Send(const QByteArray& message)
    {
        m_socket.write(message);
        m_socket.waitForBytesWritten(kDeadlineMs);
    }

    // The next answer line without its LF; a block answer's bytes without its header.
    // Empty when none comes before the deadline.
    QByteArray Answer(int nTimeoutMs = kDeadlineMs)
    {
        const QDeadlineTimer deadline(nTimeoutMs);
        while (!deadline.hasExpired()) {
            if (std::optional<QByteArray> answer = TakeAnswer())
                return *answer;
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                break;
            m_socket.waitForReadyRead(100);
            m_buffer += m_socket.readAll();
        }
        return {};
    }

    QByteArray Query(const QByteArray& message)
    {
        Send(message + "\n");
        return Answer();
    }

    // The server has closed the connection before the deadline.
    bool WaitClosed()
    {
        const QDeadlineTimer deadline(kDeadlineMs);
        while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            m_socket.waitForReadyRead(100);
            m_buffer += m_socket.readAll();
        }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    quint16 LocalPort() const { return m_socket.localPort(); }

    void Close()
    {
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(kDeadlineMs);
    }

private:
    std::optional<QByteArray> TakeAnswer()
    {
        if (m_buffer.startsWith('#') && m_buffer.size() >= 2) {
            const int nDigits = m_buffer[1] - '0';
            if (m_buffer.size() < 2 + nDigits)
                return std::nullopt;
            const int nLength = m_buffer.mid(2, nDigits).toInt();
            const int nEnd = 2 + nDigits + nLength;
            if (m_buffer.size() < nEnd + 1)
                return std::nullopt;
            QByteArray bytes = m_buffer.mid(2 + nDigits, nLength);
            m_buffer.remove(0, nEnd + 1); // and the LF
            return bytes;
        }
        const qsizetype nLf = m_buffer.indexOf('\n');
        if (nLf < 0)
            return std::nullopt;
        QByteArray line = m_buffer.left(nLf);
        m_buffer.remove(0, nLf + 1);
        return line;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    bool m_bConnected = false;
};

QByteArray Block(const QByteArray& bytes)
{
    const QByteArray length = QByteArray::number(bytes.size());
    return "#" + QByteArray::number(length.size()) + length + bytes;
}

// A raw socket that sends the bytes, shuts its sending side (as `nc -N` does) and reads until
// the server closes: everything it was answered.
QByteArray HalfClosedExchange(quint16 nPort, const QByteArray& bytes)
{
    const int nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(nPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answers;
    if (::connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(nSocket, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL) ==
            bytes.size() &&
        ::shutdown(nSocket, SHUT_WR) == 0) {
        const QDeadlineTimer deadline(kDeadlineMs);
        char buffer[4096];
        while (!deadline.hasExpired()) {
            pollfd waitFor{nSocket, POLLIN, 0};
            if (::poll(&waitFor, 1, 100) <= 0)
                continue;
            const ssize_t nRead = ::recv(nSocket, buffer, sizeof buffer, 0);
            if (nRead <= 0)
                break;
            answers.append(buffer, static_cast<qsizetype>(nRead));
        }
    }
    ::close(nSocket);
    return answers;
}

// One of the process's memory figures from /proc (VmRSS, VmHWM), in KiB.
qint64 MemoryKiB(qint64 nPid, const char* szField)
{
    QFile status(QString("/proc/%1/status").arg(nPid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(szField))
            return line.mid(static_cast<qsizetype>(std::strlen(szField)) + 1)
                .trimmed()
                .split(' ')
                .front()
                .toLongLong();
    return -1;
}

// The kernel's timer of the server's side of a loopback connection (/proc/net/tcp's "tr"
// column: 2 is keepalive), -1 when the connection is not listed.
int ServerSideTimer(quint16 nServerPort, quint16 nClientPort)
{
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = QByteArray::number(nServerPort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = QByteArray::number(nClientPort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1].endsWith(":" + local) &&
            fields[2].endsWith(":" + remote))
            return fields[5].split(':').front().toInt(nullptr, 16);
    }
    return -1;
}

WaveformDefinition OddDefinition()
{
    WaveformDefinition def;
    def.m_fNormalScale[2][4] = 21.5;
    def.m_fTransientPhase[5][1] = 33.25;
    def.m_fV12Angle = 119.6;
    def.m_fFrequency = 50;
    def.m_nTransientCycles = 9;
    return def;
}

class ScpiServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        std::string strError;
        ASSERT_TRUE(m_pty.Open(strError)) << strError;
        ASSERT_TRUE(m_pty.Start());
        m_strPort = QString::fromStdString(m_pty.SlavePath());
        ASSERT_EQ(SaveDefinitionFile(Path("odd.ini").toStdString(), OddDefinition()), frOk);
        m_odd = ReadFile(Path("odd.ini"));
    }

    void TearDown() override
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(kDeadlineMs);
        }
        if (HasFailure()) {
            std::cerr << "serve's standard error:\n"
                      << (m_serverError + m_server.readAllStandardError()).right(4000).toStdString()
                      << "\nrequests:\n";
            for (const std::string& strRequest : m_generator.DescribeLog())
                std::cerr << "  " << strRequest << "\n";
        }
        m_pty.Close();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_dir.path());
        environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        return environment;
    }

    // quarvexctl run to its end, as a script runs it; its standard output.
    QByteArray RunTool(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(QUARVEXCTL_PATH, QStringList{"--port", m_strPort} + arguments);
        EXPECT_TRUE(process.waitForFinished(kDeadlineMs));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }

    // Starts quarvexctl serve on a free port; the port it names.
    quint16 StartServer(const QString& strDevice, const QStringList& arOptions = {},
                        const QStringList& arServeOptions = {})
    {
        m_server.setProcessEnvironment(Environment());
        m_server.start(QUARVEXCTL_PATH, QStringList{"--port", strDevice} + arOptions +
                                            QStringList{"serve", "--listen", "127.0.0.1:0"} +
                                            arServeOptions);
        const QDeadlineTimer deadline(kDeadlineMs);
        while (!m_server.canReadLine() && !deadline.hasExpired() &&
               m_server.state() != QProcess::NotRunning)
            m_server.waitForReadyRead(100);
        const QString strLine = QString::fromUtf8(m_server.readLine()).trimmed();
        const QRegularExpressionMatch match =
            QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)$").match(strLine);
        EXPECT_TRUE(match.hasMatch()) << strLine.toStdString();
        return static_cast<quint16>(match.captured(1).toUInt());
    }

    // Waits until the generator has seen at least nCount requests.
    bool WaitForRequests(std::size_t nCount)
    {
        const QDeadlineTimer deadline(kDeadlineMs);
        while (m_generator.DescribeLog().size() < nCount)
            if (deadline.hasExpired())
                return false;
            else
                QThread::msleep(1); // polling a condition with a deadline, not timing anything
        return true;
    }

    // The server's standard error once it holds strText (what it holds then, in any case).
    QByteArray WaitForError(const QByteArray& strText)
    {
        const QDeadlineTimer deadline(kDeadlineMs);
        while (!m_serverError.contains(strText) && !deadline.hasExpired()) {
            m_server.waitForReadyRead(100);
            m_serverError += m_server.readAllStandardError();
        }
        return m_serverError;
    }

    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    static QByteArray ReadFile(const QString& strPath)
    {
        QFile file(strPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log = m_generator.DescribeLog();
        m_generator.ClearLog();
        return log;
    }

    QTemporaryDir m_dir;
    CVirtualGenerator m_generator;
    CPtyServer m_pty{m_generator};
    QString m_strPort;
    QByteArray m_odd;
    QProcess m_server;
    QByteArray m_serverError;
};

// Each device command sends what the quarvexctl command it stands for sends, and answers what
// that command prints or saves.
TEST_F(ScpiServer, DeviceCommandsAreTheToolsCommands)
{
    RunTool({"write", "2", Path("odd.ini")});
    const std::vector<std::string> writeLog = TakeLog();
    RunTool({"select", "2", "-o", Path("selected.ini")});
    const std::vector<std::string> selectLog = TakeLog();
    // On preset 2, as the server's trigger below (the generator's selection decides the cycles).
    RunTool({"trigger", "--preset", "2", "--cycles", "3"});
    const std::vector<std::string> triggerLog = TakeLog();
    const QByteArray calibration = RunTool({"calibration", "read"});
    RunTool({"export", Path("all.inx")});
    ASSERT_FALSE(HasFailure());

    CClient client(StartServer(m_strPort));
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    m_generator.ClearLog();
    EXPECT_EQ(client.Query("PRES:DATA 2," + Block(m_odd) + ";*OPC?"), "1");
    EXPECT_EQ(TakeLog(), writeLog);
    EXPECT_EQ(client.Query("PRESet:DATA? 2"), ReadFile(Path("selected.ini")));
    EXPECT_EQ(TakeLog(), selectLog);
    EXPECT_EQ(client.Query("TRIG 3;*OPC?"), "1");
    // The selected preset decides the cycles; the calibration the tool read first is held.
    ASSERT_FALSE(triggerLog.empty());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"R 0F00 x6", triggerLog.back()}));
    EXPECT_EQ(client.Query("CAL:DATA?"), calibration);

    const QByteArray exported = client.Query("PRES:ALL?");
    EXPECT_EQ(exported, ReadFile(Path("all.inx")));
    EXPECT_EQ(client.Query("PRES:ALL " + Block(exported) + ";SYST:ERR?"), "0,\"No error\"");
    EXPECT_EQ(client.Query("PRES:VER? 2," + Block(m_odd)), "0");
    WaveformDefinition other = OddDefinition();
    other.m_fFrequency = 60;
    other.m_nTransientCycles = 3;
    ASSERT_EQ(SaveDefinitionFile(Path("other.ini").toStdString(), other), frOk);
    EXPECT_EQ(client.Query("PRES:VER? 2," + Block(ReadFile(Path("other.ini")))), "2");
    // Two sample words changed behind the server's back: the block still matches, the
    // samples do not, and each word counts.
    m_generator.WithModel([](CDeviceModel& model) {
        PageWords page = model.Page(PageNumber(2, 3));
        page[5] ^= 0x0100;
        page[77] ^= 0x0001;
        model.SetPage(PageNumber(2, 3), page);
    });
    EXPECT_EQ(client.Query("PRES:VER? 2," + Block(m_odd)), "2");

    EXPECT_EQ(client.Query("FREQ 60.5;FREQ?"), "60.5");
    const int nRegister = m_generator.WithModel(
        [](CDeviceModel& model) { return static_cast<int>(model.Register(kRegFrequency)); });
    EXPECT_EQ(nRegister, 60 * 128 + 64);
    EXPECT_EQ(client.Query("PRES?;SYST:ERR?"), "2;0,\"No error\"");
}

// A file that cannot be used is refused with -224 and why (for a file read strictly, the first
// offending line), before anything is sent: half a file among them, which would otherwise
// reset what it lacks.
TEST_F(ScpiServer, RefusedFilesSendNothing)
{
    RunTool({"export", Path("all.inx")});
    const QByteArray exported = ReadFile(Path("all.inx"));
    ASSERT_GT(exported.size(), 1000);
    WaveformDefinition tooFast = OddDefinition();
    tooFast.m_fFrequency = 600;
    ASSERT_EQ(SaveDefinitionFile(Path("fast.ini").toStdString(), tooFast), frOk);
    const auto half = [](const QByteArray& bytes) { return bytes.left(bytes.size() / 4 * 2); };
    const struct
    {
        const char* m_szName;
        QByteArray m_message;
        QByteArray m_error;
    } kCases[] = {
        {"half a definition", "PRES:DATA 3," + Block(half(m_odd)),
         "-224,\"Illegal parameter value;line "},
        {"no byte-order mark", "PRES:DATA 3," + Block("m_fFrequency=50\r\n"),
         "-224,\"Illegal parameter value;Waveform definition file is not a Uncode file.\""},
        {"half an export", "PRES:ALL " + Block(half(exported)),
         "-224,\"Illegal parameter value;line "},
        {"values it cannot hold", "PRES:DATA 3," + Block(ReadFile(Path("fast.ini"))),
         "-224,\"Illegal parameter value;These values cannot be sent to the generator: "
         "Frequency 600 Hz is above the highest the generator holds, 511.99 Hz."},
        {"bad calibration", "CAL:DATA " + Block("m_nOffset0=zz\n"),
         "-224,\"Illegal parameter value;line 1: m_nOffset0"},
        {"frequency too high", "FREQ 512", "-222,\"Data out of range;These values cannot"},
    };
    CClient client(StartServer(m_strPort));
    EXPECT_EQ(client.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    m_generator.ClearLog();
    for (const auto& testCase : kCases) {
        client.Send(testCase.m_message + "\n");
        const QByteArray error = client.Query("SYST:ERR?");
        EXPECT_TRUE(error.startsWith(testCase.m_error))
            << testCase.m_szName << ": " << error.toStdString();
    }
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

TEST_F(ScpiServer, ClientsAreServedInArrivalOrderEachWithItsOwnErrors)
{
    const quint16 nPort = StartServer(m_strPort);
    std::vector<std::unique_ptr<CClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<CClient>(nPort));
        ASSERT_TRUE(clients.back()->Connected());
    }
    CClient& writer = *clients[0];
    CClient& reader = *clients[1];
    EXPECT_EQ(writer.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5"); // the opening's read is over
    m_generator.ClearLog();
    writer.Send("PRES:DATA 7," + Block(m_odd) + ";*OPC?\n");
    ASSERT_TRUE(WaitForRequests(1)); // the write has begun
    reader.Send("PRES?\n");
    EXPECT_EQ(reader.Answer(), "7"); // answered after the write, which selected preset 7
    EXPECT_EQ(writer.Answer(), "1");
    const std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "R 0F00 x6") << "the query's read came after every write frame";
    EXPECT_EQ(std::count(log.begin(), log.end(), "R 0F00 x6"), 1);

    writer.Send("BOGUS\n");
    EXPECT_EQ(reader.Query("SYST:ERR?"), "0,\"No error\"");
    EXPECT_EQ(writer.Query("SYST:ERR?"), "-113,\"Undefined header;BOGUS\"");
    for (std::size_t i = 2; i < clients.size(); ++i)
        EXPECT_EQ(clients[i]->Query("*IDN?;SYST:ERR:COUN?"), "Tamberlin,Quarvex,0,1.5;0") << i;
}

// The number of clients is bounded, so that the server's memory is: a newcomer to a full
// server takes the place of the client idle longest, which is closed.
TEST_F(ScpiServer, ANewClientTakesTheLongestIdlePlace)
{
    constexpr int kMostClients = 16;
    const quint16 nPort = StartServer(m_strPort);
    std::vector<std::unique_ptr<CClient>> clients;
    for (int i = 0; i < kMostClients; ++i) {
        clients.push_back(std::make_unique<CClient>(nPort));
        ASSERT_EQ(clients.back()->Query("*OPC?"), "1") << i;
    }
    for (int i = 1; i < kMostClients; ++i) // every one but the first has been active since
        ASSERT_EQ(clients[static_cast<std::size_t>(i)]->Query("*OPC?"), "1") << i;
    CClient newcomer(nPort);
    EXPECT_EQ(newcomer.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    EXPECT_TRUE(clients.front()->WaitClosed()) << "the longest idle made room";
    EXPECT_TRUE(WaitForError("made room").contains("it made room for a new client from 127.0.0.1"));
    for (int i = 1; i < kMostClients; ++i)
        EXPECT_EQ(clients[static_cast<std::size_t>(i)]->Query("*OPC?"), "1") << i;
}

// With every place busy (each client's query waiting for a generator that does not answer), a
// further client is closed as it connects and standard error names it.
TEST_F(ScpiServer, ClientsBeyondSixteenBusyOnesAreClosed)
{
    constexpr int kMostClients = 16;
    const quint16 nPort = StartServer(m_strPort);
    std::vector<std::unique_ptr<CClient>> clients;
    for (int i = 0; i < kMostClients; ++i) {
        clients.push_back(std::make_unique<CClient>(nPort));
        ASSERT_EQ(clients.back()->Query("*IDN?"), "Tamberlin,Quarvex,0,1.5") << i;
    }
    FaultPlan plan;
    plan.m_dropReply.m_nEvery = 1;
    m_generator.SetFaults(plan);
    for (const std::unique_ptr<CClient>& pClient : clients)
        pClient->Send("PRES?\n");
    ASSERT_TRUE(WaitForRequests(1)); // the first is being asked; all are waiting
    CClient refused(nPort);
    EXPECT_TRUE(refused.WaitClosed()) << "closed without an answer";
    EXPECT_TRUE(WaitForError("a connection from 127.0.0.1 was closed: 16 clients")
                    .contains("16 clients are served at once"));
}

// Keepalive on every connection; with --idle-timeout, a client that neither sends nor reads
// for that long is closed, and the operator told.
TEST_F(ScpiServer, IdleClientsAreClosedAfterTheTimeout)
{
    const quint16 nPort = StartServer(m_strPort, {}, {"--idle-timeout", "1"});
    CClient client(nPort);
    EXPECT_EQ(client.Query("*OPC?"), "1");
    // Once the answer is acknowledged, the only timer left on the server's side is keepalive.
    const QDeadlineTimer deadline(kDeadlineMs);
    int nTimer = -1;
    while ((nTimer = ServerSideTimer(nPort, client.LocalPort())) != 2 && !deadline.hasExpired())
        QThread::msleep(1); // polling a condition with a deadline, not timing anything
    EXPECT_EQ(nTimer, 2) << "the keepalive timer runs";
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_TRUE(WaitForError("idle for").contains("was closed: idle for 1 s"));
    CClient next(nPort);
    EXPECT_EQ(next.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
}

// A client that sends, then shuts its sending side, is answered everything it sent (the device
// query after its turn) before the server closes the connection.
TEST_F(ScpiServer, AHalfClosedClientIsAnsweredWhatItSent)
{
    const quint16 nPort = StartServer(m_strPort);
    EXPECT_EQ(HalfClosedExchange(nPort, "*IDN?\nFREQ 60.5\nPRES?;FREQ?\n*OPC?\n"),
              "Tamberlin,Quarvex,0,1.5\n0;60.5\n1\n");
}

// Floods: megabytes of empty lines from one client, a query flood from another that never
// reads its answers. The server's memory stays flat, the reader over its bound is told and
// then closed, and a third client is answered throughout.
TEST_F(ScpiServer, FloodsLeaveMemoryFlatAndOthersAnswered)
{
    const quint16 nPort = StartServer(m_strPort);
    CClient other(nPort);
    ASSERT_EQ(other.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    const qint64 nPid = m_server.processId();
    const qint64 nRssBefore = MemoryKiB(nPid, "VmRSS:");
    ASSERT_GT(nRssBefore, 0);

    CClient empty(nPort);
    const QByteArray emptyLines(1024 * 1024, '\n');
    for (int i = 0; i < 16; ++i) { // 16 MiB of empty lines
        empty.Send(emptyLines);
        EXPECT_EQ(other.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5") << i;
    }
    EXPECT_EQ(empty.Query("*OPC?"), "1");

    // Never reads: sends queries until the server closes it.
    const int nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(nPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QByteArray queries;
    for (int i = 0; i < 10000; ++i)
        queries += "*IDN?\n";
    bool bClosed = false;
    qint64 nSent = 0;
    int nTurn = 0;
    const QDeadlineTimer deadline(kDeadlineMs * 2);
    while (!bClosed && !deadline.hasExpired()) {
        pollfd waitFor{nSocket, POLLOUT, 0};
        if (::poll(&waitFor, 1, 100) > 0) {
            const ssize_t n =
                ::send(nSocket, queries.constData(), static_cast<std::size_t>(queries.size()),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
            bClosed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
            nSent += n > 0 ? n : 0;
        }
        if (++nTurn % 16 == 0) { // the others are served meanwhile
            EXPECT_EQ(other.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
        }
    }
    ::close(nSocket);
    EXPECT_TRUE(bClosed) << nSent << " bytes sent and still open";
    EXPECT_TRUE(
        WaitForError("sent on over its bound").contains("sent on over its bound of 20 MiB"));
    EXPECT_EQ(other.Query("*IDN?;SYST:ERR:COUN?"), "Tamberlin,Quarvex,0,1.5;0");
    const qint64 nPeak = MemoryKiB(nPid, "VmHWM:");
    EXPECT_LT(nPeak - nRssBefore, 96 * 1024) << "KiB above the start: " << nPeak - nRssBefore;
}

// The bound's error reaches a client that reads it: while its first query waits for a
// generator that does not answer, the messages behind it pass the bound, which is queued as
// -363; it is served on once it has caught up.
TEST_F(ScpiServer, AClientOverItsBoundIsToldSo)
{
    const quint16 nPort = StartServer(m_strPort);
    CClient client(nPort);
    ASSERT_EQ(client.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    FaultPlan plan;
    plan.m_dropReply.m_nEvery = 1;
    m_generator.SetFaults(plan);
    const auto repeated = [](int nTimes) {
        QByteArray line;
        line.reserve(nTimes * 6 + 1);
        for (int i = 0; i < nTimes; ++i)
            line += "*OPC?;";
        return line + "\n";
    };
    constexpr int kFirst = 15 * 1024 * 1024 / 6;
    constexpr int kSecond = 6 * 1024 * 1024 / 6;
    client.Send("PRES?\n" + repeated(kFirst) + repeated(kSecond));
    EXPECT_EQ(client.Answer(), "9.91E37");
    EXPECT_EQ(client.Answer().count('1'), kFirst);
    EXPECT_EQ(client.Answer().count('1'), kSecond);
    const QByteArray first = client.Query("SYST:ERR?");
    const QByteArray second = client.Query("SYST:ERR?");
    EXPECT_TRUE(first.startsWith("-363,\"Input buffer overrun;more than 20 MiB held"))
        << first.toStdString();
    EXPECT_TRUE(second.startsWith("-240,")) << second.toStdString();
    EXPECT_EQ(client.Query("SYST:ERR?"), "0,\"No error\"");
}

// With exception replies a failed query still answers in its place (SCPI's not-a-number), so
// the answers after it keep theirs, and its error names the exception.
TEST_F(ScpiServer, AFailedQueryAnswersInItsPlaceAndNamesTheException)
{
    CClient client(StartServer(m_strPort));
    EXPECT_EQ(client.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    FaultPlan plan;
    plan.m_exception.m_nEvery = 1;
    plan.m_byExceptionCode = 4;
    m_generator.SetFaults(plan);
    EXPECT_EQ(client.Query("FREQ?;SYST:VERS?"), "9.91E37;1999.0");
    EXPECT_EQ(client.Query("SYST:ERR?").toStdString(),
              "-240,\"Hardware error;Exception reply 4 (server device failure)\"");
    EXPECT_EQ(client.Query("PRES?;*OPC?"), "9.91E37;1");
    EXPECT_TRUE(client.Query("SYST:ERR?").startsWith("-240,\"Hardware error;Exception reply 4"));
}

// A generator that never answers: *IDN? still answers (0 for the firmware) and queues why.
TEST_F(ScpiServer, IdentityOfASilentGeneratorQueuesAnError)
{
    FaultPlan plan;
    plan.m_dropReply.m_nEvery = 1;
    m_generator.SetFaults(plan);
    CClient client(StartServer(m_strPort));
    EXPECT_EQ(client.Query("*IDN?"), "Tamberlin,Quarvex,0,0");
    EXPECT_EQ(client.Query("SYST:ERR?"),
              "-240,\"Hardware error;the firmware version was not read: Request failed\"");
    m_generator.SetFaults({});
    EXPECT_EQ(client.Query("*IDN?;SYST:ERR?"), "Tamberlin,Quarvex,0,1.5;0,\"No error\"");
}

// *TRG is the trigger command; numbers take MIN, MAX, DEF and a unit.
TEST_F(ScpiServer, TriggerAndNumbersAsLabSoftwareWritesThem)
{
    CClient client(StartServer(m_strPort));
    EXPECT_EQ(client.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    m_generator.ClearLog();
    EXPECT_EQ(client.Query("TRIG;*OPC?"), "1");
    const std::vector<std::string> triggerLog = TakeLog();
    ASSERT_FALSE(triggerLog.empty());
    EXPECT_EQ(client.Query("*TRG;*OPC?"), "1");
    EXPECT_EQ(TakeLog(), triggerLog);
    const auto frequencyRegister = [this] {
        return m_generator.WithModel(
            [](CDeviceModel& model) { return static_cast<int>(model.Register(kRegFrequency)); });
    };
    const struct
    {
        const char* m_szCommand;
        int m_nRegister;
    } kCases[] = {{"FREQ 50 HZ", 50 * 128},
                  {"FREQ 0.05 KHZ", 50 * 128},
                  {"FREQ 55.5HZ", 55 * 128 + 64},
                  {"FREQ MAX", 65535},
                  {"FREQ MIN", 0},
                  {"SOUR:FREQ DEF", 60 * 128}};
    for (const auto& testCase : kCases) {
        EXPECT_EQ(client.Query(QByteArray(testCase.m_szCommand) + ";SYST:ERR?"), "0,\"No error\"")
            << testCase.m_szCommand;
        EXPECT_EQ(frequencyRegister(), testCase.m_nRegister) << testCase.m_szCommand;
    }
    EXPECT_EQ(client.Query("FREQ? MAX;FREQ? DEF"), "511.9921875;60");
    client.Send("FREQ 50 V\n");
    EXPECT_EQ(client.Query("SYST:ERR?"), "-131,\"Invalid suffix;\"\"50 V\"\": the unit is HZ\"");
}

// --timing: each message that reached the generator, its transfer against the wire time.
TEST_F(ScpiServer, TimingNamesEachMessageThatReachedTheGenerator)
{
    CClient client(StartServer(m_strPort, {"--timing"}));
    EXPECT_EQ(client.Query("SYST:VERS?"), "1999.0");
    EXPECT_EQ(client.Query("PRES?"), "0");
    const QByteArray error = WaitForError("PRES?: transfer");
    EXPECT_TRUE(QRegularExpression("quarvexctl serve: PRES\\?: transfer [0-9.]+ s, 17 request "
                                   "and 35 reply characters, wire time [0-9.]+ s at 115200 "
                                   "bit/s, ratio [0-9.]+\\n")
                    .match(QString::fromUtf8(error))
                    .hasMatch())
        << error.toStdString();
    EXPECT_FALSE(error.contains("SYST")) << "a message that sent nothing has no line";
}

// A block that fails its CRC twice is taken as read: a query still answers what came back and
// queues -240 with what quarvexctl prints, which names the block and what the generator holds.
TEST_F(ScpiServer, AReadWithACrcErrorAnswersAndSaysWhatTheGeneratorHolds)
{
    CClient client(StartServer(m_strPort));
    const struct
    {
        const char* m_szQuery;
        const char* m_szSelected;
    } kCases[] = {{"PRES:DATA? 3", "preset 3"}, {"PRES:ALL?", "preset 7"}};
    for (const auto& c : kCases) {
        FaultPlan plan;
        plan.m_nCorruptCrcArea = 16 + 3;
        plan.m_nCorruptCrcReads = 2;
        m_generator.SetFaults(plan);
        EXPECT_TRUE(client.Query(c.m_szQuery).startsWith("\xff\xfe")) << c.m_szQuery;
        EXPECT_EQ(client.Query("SYST:ERR?"),
                  QByteArray("-240,\"Hardware error;CRC Error: preset 3 failed its CRC twice when "
                             "read back and was taken as read; ") +
                      c.m_szSelected + " is selected.\"")
            << c.m_szQuery;
    }
}

TEST_F(ScpiServer, ClientGoneInTheMiddleOfABlockSendsNothing)
{
    const quint16 nPort = StartServer(m_strPort);
    CClient leaving(nPort);
    CClient staying(nPort);
    EXPECT_EQ(staying.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    m_generator.ClearLog();
    leaving.Send("PRES:DATA 2," + Block(m_odd).left(40));
    leaving.Close();
    EXPECT_EQ(staying.Query("PRES?"), "0");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"R 0F00 x6"});
}

TEST_F(ScpiServer, BadInputCostsOneErrorAndNoConnection)
{
    const struct
    {
        const char* m_szName;
        QByteArray m_input;
        QByteArray m_error;
    } kCases[] = {
        {"not ascii", "PRES 2\xff\n", "-102,"},
        {"line over 16 MiB", QByteArray(16 * 1024 * 1024 + 10, 'A') + "\n", "-223,"},
        {"block over 16 MiB", "CAL:DATA #9017000000abc\n", "-223,"},
        {"block length lies", "CAL:DATA #15abcdefgh\n", "-160,"},
        {"indefinite block", "CAL:DATA #0abc\n", "-160,"},
    };
    const quint16 nPort = StartServer(m_strPort);
    CClient bad(nPort);
    CClient other(nPort);
    for (const auto& testCase : kCases) {
        bad.Send(testCase.m_input);
        EXPECT_EQ(other.Query("*OPC?"), "1") << testCase.m_szName;
        const QByteArray error = bad.Query("SYST:ERR?");
        EXPECT_TRUE(error.startsWith(testCase.m_error))
            << testCase.m_szName << ": " << error.toStdString();
        EXPECT_EQ(bad.Query("SYST:ERR?;*IDN?"), "0,\"No error\";Tamberlin,Quarvex,0,1.5")
            << testCase.m_szName;
    }
    EXPECT_EQ(other.Query("SYST:ERR:COUN?"), "0");
}

// The port is opened when a command needs it: the server answers before the generator is
// there, and reaches it once it is, and again after it went away and came back.
TEST_F(ScpiServer, AnswersWithoutGeneratorAndReopensWhenItComesBack)
{
    const QString strLink = Path("quarvex0");
    CClient client(StartServer(strLink));
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Query("*IDN?"), "Tamberlin,Quarvex,0,0");
    EXPECT_EQ(client.Query("PRES?"), "9.91E37");
    for (int i = 0; i < 2; ++i) { // the identity's reason, then the query's
        const QByteArray error = client.Query("SYST:ERR?");
        EXPECT_TRUE(error.startsWith("-241,\"Hardware missing;Unable to open"))
            << error.toStdString();
    }

    ASSERT_TRUE(QFile::link(m_strPort, strLink));
    EXPECT_EQ(client.Query("PRES?;*IDN?"), "0;Tamberlin,Quarvex,0,1.5");

    m_pty.Close(); // unplugged
    EXPECT_EQ(client.Query("PRES?"), "9.91E37");
    const QByteArray lost = client.Query("SYST:ERR?");
    EXPECT_TRUE(lost.startsWith("-240,") || lost.startsWith("-241,")) << lost.toStdString();

    CPtyServer replugged(m_generator);
    std::string strError;
    ASSERT_TRUE(replugged.Open(strError)) << strError;
    ASSERT_TRUE(replugged.Start());
    ASSERT_TRUE(QFile::remove(strLink));
    ASSERT_TRUE(QFile::link(QString::fromStdString(replugged.SlavePath()), strLink));
    m_generator.WithModel(
        [](CDeviceModel& model) { model.SetRegister(kRegSelectedPreset, 2); }); // preset 3
    EXPECT_EQ(client.Query("PRES?;SYST:ERR?"), "3;0,\"No error\"");
    replugged.Close();
}

// A client gone while its write runs leaves the write to end as it would have.
TEST_F(ScpiServer, ClientGoneDuringAWriteLeavesItToEnd)
{
    RunTool({"write", "7", Path("odd.ini")});
    const std::vector<std::string> writeLog = TakeLog();
    FaultPlan plan;
    plan.m_nDelayMs = 5; // a write long enough for the client to leave during it, usually
    m_generator.SetFaults(plan);

    const quint16 nPort = StartServer(m_strPort);
    CClient leaving(nPort);
    CClient staying(nPort);
    ASSERT_TRUE(leaving.Connected() && staying.Connected());
    EXPECT_EQ(staying.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5"); // the opening's read is over
    m_generator.ClearLog();
    leaving.Send("PRES:DATA 7," + Block(m_odd) + "\n");
    ASSERT_TRUE(WaitForRequests(2));
    leaving.Close();
    // A device query waits for its turn behind the write.
    EXPECT_EQ(staying.Query("PRES?"), "7");
    std::vector<std::string> expected = writeLog;
    expected.push_back("R 0F00 x6");
    EXPECT_EQ(TakeLog(), expected);
}

// SIGTERM while a write runs ends the server between two frames, well before the write would
// have ended, and names the preset it leaves half written.
TEST_F(ScpiServer, SigtermEndsBetweenFramesAndNamesTheHalfWrittenPreset)
{
    RunTool({"write", "7", Path("odd.ini")});
    const std::vector<std::string> writeLog = TakeLog();
    FaultPlan plan;
    plan.m_nBaudRate = 115200; // the write takes its wire time, about 8 s
    m_generator.SetFaults(plan);

    CClient client(StartServer(m_strPort));
    EXPECT_EQ(client.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    m_generator.ClearLog();
    client.Send("PRES:DATA 7," + Block(m_odd) + "\n");
    ASSERT_TRUE(WaitForRequests(20)); // among the sample pages
    ::kill(static_cast<pid_t>(m_server.processId()), SIGTERM);
    ASSERT_TRUE(m_server.waitForFinished(kDeadlineMs));
    EXPECT_EQ(m_server.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(
        WaitForError("half written")
            .contains("quarvexctl serve: stopped: preset 7 is half written; write it again"));
    const std::vector<std::string> log = TakeLog();
    ASSERT_LT(log.size(), writeLog.size()) << "stopped before the write's end";
    EXPECT_TRUE(std::equal(log.begin(), log.end(), writeLog.begin()))
        << "whole frames of the write, in its order, up to where it stopped";
}

// While one client writes preset 7 at the line's speed, another is answered what needs no
// device at once: the answers come while the write still runs (its progress, asked after them,
// short of its total). Its device query is answered when its turn comes, after the
// write.
TEST_F(ScpiServer, StatusQueriesAreAnsweredDuringAnotherClientsWrite)
{
    RunTool({"write", "7", Path("odd.ini")});
    const std::vector<std::string> writeLog = TakeLog();
    FaultPlan plan;
    plan.m_nBaudRate = 115200;
    m_generator.SetFaults(plan);

    const quint16 nPort = StartServer(m_strPort);
    CClient writer(nPort);
    CClient monitor(nPort);
    ASSERT_TRUE(writer.Connected() && monitor.Connected());
    EXPECT_EQ(monitor.Query("*IDN?;TRAN:PROG?;STAT:OPER:COND?"), "Tamberlin,Quarvex,0,1.5;0,0;0");
    m_generator.ClearLog();
    writer.Send("PRES:DATA 7," + Block(m_odd) + ";*OPC?\n");
    ASSERT_TRUE(WaitForRequests(20));

    EXPECT_EQ(monitor.Query("*IDN?"), "Tamberlin,Quarvex,0,1.5");
    EXPECT_EQ(monitor.Query("*STB?;*ESR?;SYST:ERR?"), "0;0;0,\"No error\"");
    EXPECT_EQ(monitor.Query("STAT:OPER:COND?"), "256");
    EXPECT_EQ(monitor.Query("STAT:OPER:ENAB 256;*STB?"), "128");
    const QList<QByteArray> progress = monitor.Query("TRAN:PROG?").split(',');
    ASSERT_EQ(progress.size(), 2);
    EXPECT_GT(progress[1].toInt(), 0);
    EXPECT_LT(progress[0].toInt(), progress[1].toInt()) << "the write still runs";

    EXPECT_EQ(monitor.Query("PRES?"), "7");
    EXPECT_EQ(writer.Answer(), "1");
    std::vector<std::string> expected = writeLog;
    expected.push_back("R 0F00 x6");
    EXPECT_EQ(TakeLog(), expected) << "the device query after the write";
    EXPECT_EQ(monitor.Query("STAT:OPER:COND?;STAT:OPER?;STAT:OPER?;TRAN:PROG?"), "0;256;0;0,0");
}

} // namespace

namespace {

struct ServeRun
{
    int m_nExitCode = -1;
    QByteArray m_err;
};

ServeRun RunServe(const QStringList& arguments)
{
    QProcess process;
    process.start(QUARVEXCTL_PATH, QStringList{"--port", "/nonexistent/quarvex"} + arguments);
    ServeRun run;
    if (!process.waitForFinished(kDeadlineMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.m_nExitCode = process.exitCode();
    run.m_err = process.readAllStandardError();
    return run;
}

TEST(ServeCommandLine, RefusesAddressesItCannotListenOn)
{
    QTcpServer taken; // a port another program holds
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const QString strTaken = "127.0.0.1:" + QString::number(taken.serverPort());
    const struct
    {
        QStringList m_arArguments;
        int m_nExitCode;
        const char* m_szMessage;
    } kCases[] = {
        {{"serve", "--listen", "localhost"}, 2, "--listen takes ADDRESS:PORT"},
        {{"serve", "--listen", "127.0.0.1:65536"}, 2, "--listen takes ADDRESS:PORT"},
        {{"serve", "--listen", "::1:5025"}, 2, "--listen takes ADDRESS:PORT"},
        {{"serve", "--listen", "127.0.0.1:x"}, 2, "--listen takes ADDRESS:PORT"},
        {{"serve", "extra"}, 2, "usage: quarvexctl [--port PORT] serve"},
        {{"serve", "--idle-timeout", "604801"}, 2, "--idle-timeout takes whole seconds"},
        {{"serve", "--idle-timeout", "1.5"}, 2, "--idle-timeout takes whole seconds"},
        {{"serve", "--listen", strTaken}, 1, "quarvexctl serve: cannot listen on"},
    };
    for (const auto& testCase : kCases) {
        const ServeRun run = RunServe(testCase.m_arArguments);
        EXPECT_EQ(run.m_nExitCode, testCase.m_nExitCode)
            << testCase.m_arArguments.join(' ').toStdString();
        EXPECT_TRUE(run.m_err.contains(testCase.m_szMessage))
            << testCase.m_arArguments.join(' ').toStdString() << ": " << run.m_err.toStdString();
    }
}

TEST(ServeCommandLine, SignalsEndTheIdleServer)
{
    for (const int nSignal : {SIGINT, SIGTERM}) {
        QProcess server;
        server.start(QUARVEXCTL_PATH,
                     {"--port", "/nonexistent/quarvex", "serve", "--listen", "127.0.0.1:0"});
        ASSERT_TRUE(server.waitForReadyRead(kDeadlineMs));
        EXPECT_TRUE(server.readLine().startsWith("quarvexctl serve: listening on 127.0.0.1:"));
        ::kill(static_cast<pid_t>(server.processId()), nSignal);
        ASSERT_TRUE(server.waitForFinished(kDeadlineMs));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 128 + nSignal);
    }
}

} // namespace
