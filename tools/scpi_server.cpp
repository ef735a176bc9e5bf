#include "tools/scpi_server.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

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
    std::deque<scpi::InputEvent> m_arMessages; // arrived whole, not yet carried out
    std::size_t m_nQueuedBytes = 0;
    bool m_bServing = false; // Serve is under way for it
};

CScpiServer::CScpiServer(scpi::CScpiInstrument& instrument) : m_instrument(instrument)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_context, [this] { Accept(); });
    m_instrument.SetStateChangedHandler([this] { OnStateChanged(); });
}

CScpiServer::~CScpiServer()
{
    m_instrument.SetStateChangedHandler({});
}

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
        const auto nConnected = std::count_if(
            m_arConnections.begin(), m_arConnections.end(),
            [](const std::shared_ptr<Connection>& pKnown) { return pKnown->m_pSocket; });
        if (nConnected >= kMostConnections) {
            Refuse(pSocket);
            continue;
        }
        auto pConnection = std::make_shared<Connection>(m_instrument);
        m_arConnections.push_back(pConnection);
        pConnection->m_pSocket = pSocket;
        pSocket->setParent(&m_context);
        pSocket->setReadBufferSize(kSocketBufferBytes);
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
        QObject::connect(pSocket, &QTcpSocket::disconnected, &m_context, [this, pSocket, weak] {
            // What arrived whole is still carried out; the rest is dropped.
            pSocket->deleteLater();
            if (const std::shared_ptr<Connection> pLive = weak.lock()) {
                pLive->m_pSocket = nullptr;
                ForgetIfGone(pLive);
            }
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
            pConnection->m_arMessages.push_back(std::move(event));
        }
    }
    Serve(pConnection);
}

// Carries out the connection's messages in order while none waits for the instrument. A message
// answered at once goes on in this loop; one that waits comes back through OnMessageDone.
void CScpiServer::Serve(const std::shared_ptr<Connection>& pConnection)
{
    Connection& connection = *pConnection;
    if (connection.m_bServing)
        return;
    connection.m_bServing = true;
    while (!connection.m_interpreter.IsExecuting() && !connection.m_arMessages.empty()) {
        scpi::InputEvent event = std::move(connection.m_arMessages.front());
        connection.m_arMessages.pop_front();
        if (event.m_nError != 0) {
            connection.m_nQueuedBytes -= event.m_strMessage.size();
            connection.m_interpreter.InputError(event.m_nError, event.m_strDetail);
            continue;
        }
        const std::weak_ptr<Connection> weak = pConnection;
        const std::size_t nBytes = event.m_strMessage.size();
        auto pMessage = std::make_shared<std::string>(std::move(event.m_strMessage));
        connection.m_interpreter.Execute(
            *pMessage, [this, weak, nBytes, pMessage](const std::string& strAnswer) {
                if (const std::shared_ptr<Connection> pLive = weak.lock())
                    OnMessageDone(pLive, nBytes, *pMessage, strAnswer);
            });
    }
    connection.m_bServing = false;
    if (connection.m_pSocket && connection.m_pSocket->bytesAvailable() > 0 &&
        connection.m_nQueuedBytes < kMostQueuedBytes)
        Read(pConnection); // it may have been left unread while its queue was full
    ForgetIfGone(pConnection);
}

void CScpiServer::OnMessageDone(const std::shared_ptr<Connection>& pConnection, std::size_t nBytes,
                                const std::string& strMessage, const std::string& strAnswer)
{
    pConnection->m_nQueuedBytes -= nBytes;
    if (!strAnswer.empty() && pConnection->m_pSocket)
        pConnection->m_pSocket->write(strAnswer.data(), static_cast<qint64>(strAnswer.size()));
    if (m_fnMessageDone)
        m_fnMessageDone(strMessage);
    Serve(pConnection);
}

// A client gone with nothing of its own left to carry out is forgotten.
void CScpiServer::ForgetIfGone(const std::shared_ptr<Connection>& pConnection)
{
    if (pConnection->m_pSocket || pConnection->m_bServing ||
        pConnection->m_interpreter.IsExecuting() || !pConnection->m_arMessages.empty())
        return;
    std::erase(m_arConnections, pConnection);
}

// Every connection's event registers latch what came on, also between two of its queries.
void CScpiServer::OnStateChanged()
{
    const scpi::InstrumentState state = m_instrument.State();
    for (const std::shared_ptr<Connection>& pConnection : m_arConnections)
        pConnection->m_interpreter.Status().SetConditions(state.m_nOperation,
                                                          state.m_nQuestionable);
}

void CScpiServer::Run(const std::function<bool()>& fnStop)
{
    QEventLoop loop;
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &m_context, [&] {
        if (fnStop())
            loop.quit();
    });
    stopCheck.start(kStopCheckMs);
    if (!fnStop())
        loop.exec();
    m_server.close();
    // Answers already made still reach their clients.
    for (QTcpSocket* pSocket : m_context.findChildren<QTcpSocket*>())
        if (pSocket->state() == QAbstractSocket::ConnectedState)
            pSocket->waitForBytesWritten(1000);
}
