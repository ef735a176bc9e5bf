// `quarvexctl serve`'s network side: a raw TCP socket per client (the VISA resource
// TCPIP0::host::port::SOCKET), each with its own input, error queue and status registers.
// A client's messages are carried out in the order it sent them, each once the one before has
// been answered; what needs no device is answered at once, also while another client's
// transfer runs. Clients with messages waiting are served in turn, one message of each, so
// that none holds the others up however much it sends. A message is carried out only once it
// has arrived whole: a client gone in the middle of a block sends nothing to the generator;
// one gone during a write leaves the write to end as it would. A client that shuts its sending
// side is still answered what it sent.
//
// Bounds: each client may hold kMostHeldBytes (its unfinished input, its messages waiting with
// their bookkeeping, its answers not yet taken); one over it is read no further and gets
// -363 "Input buffer overrun" in its error queue, and if it sends on while over it, it is
// closed. At most 16 clients are served at once: a further one takes the place of the client
// idle longest (nothing of its own waiting or running), or is closed as it connects when none
// is idle. An idle time-out, when set, closes a client that has neither sent nor taken
// anything for that long.
#pragma once

#include "scpi/scpi_instrument.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CScpiServer
{
public:
    // Everything one client may hold at once: a whole message of the input's limit (a block of
    // 16 MiB) and room besides.
    static constexpr std::size_t kMostHeldBytes = 20u * 1024u * 1024u;
    static constexpr int kMostConnections = 16;

    explicit CScpiServer(scpi::CScpiInstrument& instrument);
    ~CScpiServer();
    CScpiServer(const CScpiServer&) = delete;
    CScpiServer& operator=(const CScpiServer&) = delete;

    // False, with the system's reason, when the address cannot be listened on.
    bool Listen(const QHostAddress& address, quint16 nPort, QString& strError);
    // "127.0.0.1:5025", the real port when 0 was asked for; IPv6 in brackets.
    QString ListeningAddress() const;

    // 0: no time-out (the default).
    void SetIdleTimeout(int nSeconds) { m_nIdleTimeoutSeconds = nSeconds; }

    // Told, in a sentence for the operator, each connection the server closes on its own (a
    // client turned away, evicted, idle, over its bound).
    void SetNoticeHandler(std::function<void(const QString& strNotice)> fn)
    {
        m_fnNotice = std::move(fn);
    }

    // Called after each message a client sent has been carried out (not after an input
    // error), with the message.
    void SetMessageDoneHandler(std::function<void(const std::string& strMessage)> fn)
    {
        m_fnMessageDone = std::move(fn);
    }

    // Serves until fnStop says so (looked at ten times a second); answers already made still
    // reach their clients, a device command under way is left to the caller.
    void Run(const std::function<bool()>& fnStop);

private:
    struct Client;
    class CListener;
    using ClientPtr = std::shared_ptr<Client>;

    void Accept(qintptr nDescriptor);
    ClientPtr LongestIdle() const;
    void Read(const ClientPtr& pClient);
    void Queue(const ClientPtr& pClient, std::string_view bytes);
    void OverBound(const ClientPtr& pClient);
    void MarkReady(const ClientPtr& pClient);
    void ServeTurn();
    void ServeOne(const ClientPtr& pClient);
    void OnMessageDone(const ClientPtr& pClient, const std::string& strMessage,
                       const std::string& strAnswer);
    void AfterProgress(const ClientPtr& pClient);
    void CloseClient(const ClientPtr& pClient, const QString& strWhy);
    void ForgetIfDone(const ClientPtr& pClient);
    void CheckIdle();
    void OnStateChanged();
    std::size_t Held(const Client& client) const;
    bool IsIdle(const Client& client) const;
    int OpenConnections() const;
    void Notice(const QString& strText) const;

    scpi::CScpiInstrument& m_instrument;
    QObject m_context; // the receiver of every connection made here
    std::unique_ptr<CListener> m_pListener;
    std::vector<ClientPtr> m_arClients;
    std::deque<ClientPtr> m_arReady;      // clients with a message to carry out, in turn
    std::vector<ClientPtr> m_arForgotten; // released once the event loop has left them
    QTimer m_turnTimer;
    QTimer m_idleTimer;
    int m_nIdleTimeoutSeconds = 0;
    std::function<void(const QString&)> m_fnNotice;
    std::function<void(const std::string&)> m_fnMessageDone;
};
