#include "tools/scpi_server.h"

#include "scpi/scpi_errors.h"
#include "scpi/scpi_input.h"
#include "scpi/scpi_interpreter.h"
#include "tools/scpi_connection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>

#include <algorithm>
#include <string_view>

namespace {

// A client is read a slice at a time, so that every client is read in turn.
constexpr std::size_t kReadSliceBytes = 64 * 1024;
// What a waiting message or input error costs besides its text: its entry and bookkeeping.
constexpr std::size_t kMessageOverheadBytes = sizeof(scpi::InputEvent) + 32;
// A client whose answers wait untaken gets no further ones made until it has taken them.
constexpr std::size_t kMostUnsentBeforeServing = CScpiServer::kMostHeldBytes / 2;
// One turn of the event loop carries out at most so many messages, one client's each in turn;
// then the sockets are looked at again.
constexpr int kMessagesPerTurn = 64;
constexpr int kStopCheckMs = 100;
constexpr int kIdleCheckMs = 1000;
constexpr std::size_t kMebibyte = 1024 * 1024;

std::size_t CostOf(const scpi::InputEvent& event)
{
    return event.m_strMessage.size() + event.m_strDetail.size() + kMessageOverheadBytes;
}

} // namespace

// Hands the accepted socket over as it is, without a QTcpSocket (scpi_connection.h says why).
class CScpiServer::CListener : public QTcpServer
{
public:
    explicit CListener(std::function<void(qintptr)> fnAccepted)
        : m_fnAccepted(std::move(fnAccepted))
    {
    }

protected:
    void incomingConnection(qintptr nDescriptor) override { m_fnAccepted(nDescriptor); }

private:
    std::function<void(qintptr)> m_fnAccepted;
};

struct CScpiServer::Client
{
    Client(scpi::CScpiInstrument& instrument, qintptr nDescriptor)
        : m_connection(nDescriptor), m_interpreter(instrument)
    {
        m_sinceActivity.start();
    }

    CScpiConnection m_connection;
    scpi::CScpiInput m_input;
    scpi::CScpiInterpreter m_interpreter;
    std::deque<scpi::InputEvent> m_arMessages; // arrived whole, not yet carried out
    std::size_t m_nWaitingBytes = 0;           // of those and of the one being carried out
    bool m_bReady = false;                     // in the ring of clients to serve
    bool m_bOverBound = false;                 // told so, and not read until it catches up
    bool m_bForgotten = false;
    QElapsedTimer m_sinceActivity; // since it last sent or took anything
};

CScpiServer::CScpiServer(scpi::CScpiInstrument& instrument)
    : m_instrument(instrument),
      m_pListener(std::make_unique<CListener>([this](qintptr nDescriptor) { Accept(nDescriptor); }))
{
    m_turnTimer.setSingleShot(true);
    m_turnTimer.setInterval(0);
    QObject::connect(&m_turnTimer, &QTimer::timeout, &m_context, [this] { ServeTurn(); });
    m_idleTimer.setInterval(kIdleCheckMs);
    QObject::connect(&m_idleTimer, &QTimer::timeout, &m_context, [this] { CheckIdle(); });
    m_instrument.SetStateChangedHandler([this] { OnStateChanged(); });
}

CScpiServer::~CScpiServer()
{
    m_instrument.SetStateChangedHandler({});
}

bool CScpiServer::Listen(const QHostAddress& address, quint16 nPort, QString& strError)
{
    if (m_pListener->listen(address, nPort))
        return true;
    strError = m_pListener->errorString();
    return false;
}

QString CScpiServer::ListeningAddress() const
{
    const QHostAddress address = m_pListener->serverAddress();
    const QString strHost = address.protocol() == QAbstractSocket::IPv6Protocol
                                ? "[" + address.toString() + "]"
                                : address.toString();
    return strHost + ":" + QString::number(m_pListener->serverPort());
}

void CScpiServer::Notice(const QString& strText) const
{
    if (m_fnNotice)
        m_fnNotice(strText);
}

// ---------------------------------------------------------------------------------------------
// Connections

int CScpiServer::OpenConnections() const
{
    return static_cast<int>(
        std::count_if(m_arClients.begin(), m_arClients.end(),
                      [](const ClientPtr& pClient) { return !pClient->m_connection.IsGone(); }));
}

// Nothing of its own waits or runs, and nothing it sent waits unread in the system (answers
// it has not taken do not keep it busy).
bool CScpiServer::IsIdle(const Client& client) const
{
    return !client.m_interpreter.IsExecuting() && client.m_arMessages.empty() &&
           client.m_connection.Waiting() == 0;
}

CScpiServer::ClientPtr CScpiServer::LongestIdle() const
{
    ClientPtr pLongest;
    for (const ClientPtr& pClient : m_arClients)
        if (!pClient->m_connection.IsGone() && IsIdle(*pClient) &&
            (!pLongest || pClient->m_sinceActivity.elapsed() > pLongest->m_sinceActivity.elapsed()))
            pLongest = pClient;
    return pLongest;
}

// A full server makes room by closing the client idle longest; with none idle, the newcomer is
// turned away and the operator told why.
void CScpiServer::Accept(qintptr nDescriptor)
{
    auto pClient = std::make_shared<Client>(m_instrument, nDescriptor);
    const QString& strPeer = pClient->m_connection.Peer();
    if (OpenConnections() >= kMostConnections) {
        const ClientPtr pIdle = LongestIdle();
        if (!pIdle) {
            Notice(QString("a connection from %1 was closed: %2 clients are served at once")
                       .arg(strPeer)
                       .arg(kMostConnections));
            return; // closed with pClient
        }
        CloseClient(pIdle, QString("idle for %1 s, it made room for a new client from %2")
                               .arg(pIdle->m_sinceActivity.elapsed() / 1000)
                               .arg(strPeer));
    }
    m_arClients.push_back(pClient);
    const std::weak_ptr<Client> weak = pClient;
    pClient->m_connection.SetHandlers(
        [this, weak] {
            if (const ClientPtr pLive = weak.lock())
                Read(pLive);
        },
        [this, weak] {
            if (const ClientPtr pLive = weak.lock()) {
                pLive->m_sinceActivity.restart();
                AfterProgress(pLive);
            }
        });
}

void CScpiServer::Read(const ClientPtr& pClient)
{
    Client& client = *pClient;
    if (Held(client) >= kMostHeldBytes) {
        OverBound(pClient);
        return;
    }
    std::string strBytes;
    switch (client.m_connection.Read(strBytes, kReadSliceBytes)) {
    case CScpiConnection::ReadResult::data:
        client.m_sinceActivity.restart();
        Queue(pClient, strBytes);
        if (Held(client) >= kMostHeldBytes)
            OverBound(pClient);
        MarkReady(pClient);
        return;
    case CScpiConnection::ReadResult::ended:
        client.m_sinceActivity.restart();
        AfterProgress(pClient); // answered what it sent, then closed
        return;
    case CScpiConnection::ReadResult::failed:
        ForgetIfDone(pClient);
        return;
    case CScpiConnection::ReadResult::nothing:
        return;
    }
}

// Empty lines cost nothing and do nothing: they are not kept. Everything else kept counts
// with its bookkeeping.
void CScpiServer::Queue(const ClientPtr& pClient, std::string_view bytes)
{
    std::vector<scpi::InputEvent> events;
    pClient->m_input.Feed(bytes, events);
    for (scpi::InputEvent& event : events) {
        if (event.m_nError == 0 && event.m_strMessage.empty())
            continue;
        pClient->m_nWaitingBytes += CostOf(event);
        pClient->m_arMessages.push_back(std::move(event));
    }
}

// Told once, and read no further until it has caught up; one that sends on meanwhile without
// taking its answers is closed by the next idle check.
void CScpiServer::OverBound(const ClientPtr& pClient)
{
    pClient->m_connection.PauseReading(true);
    if (pClient->m_bOverBound)
        return;
    pClient->m_bOverBound = true;
    pClient->m_interpreter.InputError(
        scpi::kInputBufferOverrun,
        "more than " + std::to_string(kMostHeldBytes / kMebibyte) +
            " MiB held (messages waiting, answers not taken): read no further until they are "
            "taken; sending on closes the connection");
}

std::size_t CScpiServer::Held(const Client& client) const
{
    return client.m_input.Held() + client.m_nWaitingBytes + client.m_connection.Unsent();
}

// ---------------------------------------------------------------------------------------------
// Serving in turn

void CScpiServer::MarkReady(const ClientPtr& pClient)
{
    Client& client = *pClient;
    if (client.m_bReady || client.m_bForgotten || client.m_interpreter.IsExecuting() ||
        client.m_arMessages.empty() || client.m_connection.Unsent() >= kMostUnsentBeforeServing)
        return;
    client.m_bReady = true;
    m_arReady.push_back(pClient);
    if (!m_turnTimer.isActive())
        m_turnTimer.start();
}

void CScpiServer::ServeTurn()
{
    for (int i = 0; i < kMessagesPerTurn && !m_arReady.empty(); ++i) {
        const ClientPtr pClient = std::move(m_arReady.front());
        m_arReady.pop_front();
        pClient->m_bReady = false;
        ServeOne(pClient);
    }
    if (!m_arReady.empty())
        m_turnTimer.start();
}

// Its next message; one answered at once puts the client back in the ring at once, one that
// waits for the instrument when its reply has come.
void CScpiServer::ServeOne(const ClientPtr& pClient)
{
    Client& client = *pClient;
    if (client.m_interpreter.IsExecuting() || client.m_arMessages.empty())
        return;
    scpi::InputEvent event = std::move(client.m_arMessages.front());
    client.m_arMessages.pop_front();
    const std::size_t nCost = CostOf(event);
    if (event.m_nError != 0) {
        client.m_nWaitingBytes -= nCost;
        client.m_interpreter.InputError(event.m_nError, event.m_strDetail);
        AfterProgress(pClient);
        return;
    }
    const std::weak_ptr<Client> weak = pClient;
    auto pMessage = std::make_shared<std::string>(std::move(event.m_strMessage));
    client.m_interpreter.Execute(*pMessage,
                                 [this, weak, nCost, pMessage](const std::string& strAnswer) {
                                     if (const ClientPtr pLive = weak.lock()) {
                                         pLive->m_nWaitingBytes -= nCost;
                                         OnMessageDone(pLive, *pMessage, strAnswer);
                                     }
                                 });
}

void CScpiServer::OnMessageDone(const ClientPtr& pClient, const std::string& strMessage,
                                const std::string& strAnswer)
{
    pClient->m_connection.Write(strAnswer);
    if (m_fnMessageDone)
        m_fnMessageDone(strMessage);
    AfterProgress(pClient);
}

// After anything a client's holding went down by: served on, read again once it has caught
// up, closed once it has ended its input and had every answer, forgotten once gone.
void CScpiServer::AfterProgress(const ClientPtr& pClient)
{
    Client& client = *pClient;
    MarkReady(pClient);
    if (client.m_bOverBound && Held(client) < kMostHeldBytes / 2) {
        client.m_bOverBound = false;
        client.m_connection.PauseReading(false);
    }
    if (client.m_connection.InputEnded() && !client.m_connection.IsGone() && IsIdle(client) &&
        client.m_connection.Unsent() == 0)
        client.m_connection.Close();
    ForgetIfDone(pClient);
}

void CScpiServer::CloseClient(const ClientPtr& pClient, const QString& strWhy)
{
    Notice(
        QString("the connection from %1 was closed: %2").arg(pClient->m_connection.Peer(), strWhy));
    pClient->m_connection.Close();
    for (const scpi::InputEvent& event : pClient->m_arMessages)
        pClient->m_nWaitingBytes -= CostOf(event);
    pClient->m_arMessages.clear();
    ForgetIfDone(pClient);
}

// A client gone with nothing of its own left to carry out is forgotten; released only once
// the event loop has left whatever handler of its own called here.
void CScpiServer::ForgetIfDone(const ClientPtr& pClient)
{
    Client& client = *pClient;
    if (client.m_bForgotten || !client.m_connection.IsGone() ||
        client.m_interpreter.IsExecuting() || !client.m_arMessages.empty())
        return;
    client.m_bForgotten = true;
    std::erase(m_arClients, pClient);
    std::erase(m_arReady, pClient);
    if (m_arForgotten.empty())
        QTimer::singleShot(0, &m_context, [this] { m_arForgotten.clear(); });
    m_arForgotten.push_back(pClient);
}

// Once a second: a client over its bound that sends on while leaving its answers untaken is
// closed (one that reads them catches up and is read again); with a time-out, so is one idle
// for that long.
void CScpiServer::CheckIdle()
{
    const std::vector<ClientPtr> arClients = m_arClients;
    for (const ClientPtr& pClient : arClients) {
        Client& client = *pClient;
        if (client.m_connection.IsGone())
            continue;
        if (client.m_bOverBound && client.m_connection.Unsent() > 0 &&
            client.m_connection.Waiting() > 0)
            CloseClient(pClient, QString("it sent on over its bound of %1 MiB (messages "
                                         "waiting and answers not taken)")
                                     .arg(kMostHeldBytes / kMebibyte));
        else if (m_nIdleTimeoutSeconds > 0 && IsIdle(client) &&
                 client.m_sinceActivity.elapsed() >= m_nIdleTimeoutSeconds * qint64{1000})
            CloseClient(pClient, QString("idle for %1 s").arg(m_nIdleTimeoutSeconds));
    }
}

// Every connection's event registers latch what came on, also between two of its queries.
void CScpiServer::OnStateChanged()
{
    const scpi::InstrumentState state = m_instrument.State();
    for (const ClientPtr& pClient : m_arClients)
        pClient->m_interpreter.Status().SetConditions(state.m_nOperation, state.m_nQuestionable);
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
    m_idleTimer.start();
    if (!fnStop())
        loop.exec();
    m_idleTimer.stop();
    m_pListener->close();
    // Answers already made still reach their clients.
    for (const ClientPtr& pClient : m_arClients)
        pClient->m_connection.FlushWithin(1000);
}
