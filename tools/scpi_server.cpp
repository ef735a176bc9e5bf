#include "tools/scpi_server.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// What one client may have waiting: received messages not yet carried out, answers it has not
// taken, and bytes the socket holds unread. Beyond them its socket is left unread, so TCP
// holds the client back.
constexpr std::size_t kMostQueuedBytes = scpi::CScpiInput::kDefaultLimit;
constexpr qint64 kSocketBufferBytes = 64 * 1024;
constexpr int kStopCheckMs = 100;
// Each client may hold up to kMostQueuedBytes; a bound on clients keeps the server's memory
// bounded however many connect. Twice the eight a test bench is promised.
constexpr int kMostConnections = 16;

} // namespace

struct CScpiServer::Connection
{
    explicit Connection(scpi::CScpiInstrument& instrument) : m_interpreter(instrument) {}

    QPointer<QTcpSocket> m_pSocket; // null once the client has gone
    scpi::CScpiInput m_input;
    scpi::CScpiInterpreter m_interpreter;
    std::size_t m_nQueuedBytes = 0;
};

struct CScpiServer::Job
{
    std::shared_ptr<Connection> m_pConnection;
    scpi::InputEvent m_event;
};

CScpiServer::CScpiServer(scpi::CScpiInstrument& instrument) : m_instrument(instrument)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_context, [this] { Accept(); });
}

CScpiServer::~CScpiServer() = default;

bool CScpiServer::Listen(const QHostAddress& address, quint16 nPort, QString& strError)
{
    if (m_server.listen(address, nPort))
        return true;
    strError = m_server.errorString();
    return false;
}

QString CScpiServer::ListeningAddress() const
{
    const QHostAddress address = m_server.serverAddress();
    const QString strHost = address.protocol() == QAbstractSocket::IPv6Protocol
                                ? "[" + address.toString() + "]"
                                : address.toString();
    return strHost + ":" + QString::number(m_server.serverPort());
}

void CScpiServer::Accept()
{
    while (QTcpSocket* pSocket = m_server.nextPendingConnection()) {
        if (m_nConnections >= kMostConnections) {
            Refuse(pSocket);
            continue;
        }
        ++m_nConnections;
        auto pConnection = std::make_shared<Connection>(m_instrument);
        pConnection->m_pSocket = pSocket;
        pSocket->setParent(&m_context);
        pSocket->setReadBufferSize(kSocketBufferBytes);
        // A weak reference: a connection lives on in its queued messages, not in its socket.
        const std::weak_ptr<Connection> weak = pConnection;
        QObject::connect(pSocket, &QTcpSocket::readyRead, &m_context, [this, weak] {
            if (const std::shared_ptr<Connection> pLive = weak.lock())
                Read(pLive);
        });
        // Answers it has not taken yet hold its reading back; taken, reading goes on.
        QObject::connect(pSocket, &QTcpSocket::bytesWritten, &m_context, [this, weak] {
            if (const std::shared_ptr<Connection> pLive = weak.lock())
                Read(pLive);
        });
        QObject::connect(pSocket, &QTcpSocket::disconnected, &m_context,
                         [this, pSocket, pConnection] {
                             // What arrived whole is still carried out; the rest is dropped.
                             --m_nConnections;
                             pConnection->m_pSocket = nullptr;
                             pSocket->deleteLater();
                         });
        Read(pConnection);
    }
}

// Closed at once, and said on standard error, so that the operator sees why a client was
// turned away.
void CScpiServer::Refuse(QTcpSocket* pSocket)
{
    if (m_fnRefused)
        m_fnRefused(pSocket->peerAddress().toString(), kMostConnections);
    pSocket->abort();
    pSocket->deleteLater();
}

void CScpiServer::Read(const std::shared_ptr<Connection>& pConnection)
{
    QTcpSocket* pSocket = pConnection->m_pSocket;
    if (!pSocket)
        return;
    while (pConnection->m_nQueuedBytes < kMostQueuedBytes &&
           pSocket->bytesToWrite() < static_cast<qint64>(kMostQueuedBytes) &&
           pSocket->bytesAvailable() > 0) {
        const QByteArray bytes = pSocket->read(kSocketBufferBytes);
        std::vector<scpi::InputEvent> events;
        pConnection->m_input.Feed(std::string_view(bytes.constData(), bytes.size()), events);
        for (scpi::InputEvent& event : events) {
            pConnection->m_nQueuedBytes += event.m_strMessage.size();
            m_jobs.push_back({pConnection, std::move(event)});
        }
    }
    Schedule();
}

// One message per pass of the event loop, so that what other clients sent meanwhile is read
// and queued behind it in the order it came.
void CScpiServer::Schedule()
{
    if (m_bScheduled || m_jobs.empty())
        return;
    m_bScheduled = true;
    QTimer::singleShot(0, &m_context, [this] {
        m_bScheduled = false;
        RunOneJob();
        Schedule();
    });
}

void CScpiServer::RunOneJob()
{
    if (m_jobs.empty() || (m_fnStop && m_fnStop()))
        return;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    Connection& connection = *job.m_pConnection;
    connection.m_nQueuedBytes -= job.m_event.m_strMessage.size();
    if (job.m_event.m_nError != 0) {
        connection.m_interpreter.InputError(job.m_event.m_nError, job.m_event.m_strDetail);
    } else {
        const std::string strAnswer = connection.m_interpreter.Execute(job.m_event.m_strMessage);
        if (!strAnswer.empty() && connection.m_pSocket)
            connection.m_pSocket->write(strAnswer.data(), static_cast<qint64>(strAnswer.size()));
        if (m_fnMessageDone)
            m_fnMessageDone(job.m_event.m_strMessage);
    }
    if (connection.m_pSocket && connection.m_pSocket->bytesAvailable() > 0)
        Read(job.m_pConnection); // it may have been left unread while its queue was full
    if (m_fnStop && m_fnStop() && m_fnQuit)
        m_fnQuit();
}

void CScpiServer::Run(const std::function<bool()>& fnStop)
{
    QEventLoop loop;
    m_fnStop = fnStop;
    m_fnQuit = [&loop] { loop.quit(); };
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &m_context, [&] {
        if (fnStop())
            loop.quit();
    });
    stopCheck.start(kStopCheckMs);
    if (!fnStop())
        loop.exec();
    m_fnQuit = nullptr;
    m_server.close();
    // Answers already made still reach their clients.
    for (QTcpSocket* pSocket : m_context.findChildren<QTcpSocket*>())
        if (pSocket->state() == QAbstractSocket::ConnectedState)
            pSocket->waitForBytesWritten(1000);
}
