// `quarvexctl serve`'s network side: a raw TCP socket per client (the VISA resource
// TCPIP0::host::port::SOCKET), each with its own input, error queue and status registers.
// The messages of all clients are carried out one at a time in the order they arrived, on the
// one instrument, so no two operations' frames ever interleave on the line. A message is
// carried out only once it has arrived whole: a client gone in the middle of a block sends
// nothing to the generator; one gone during a write leaves the write to end as it would. At
// most 16 clients are served at once (each may hold up to 16 MiB of input and answers); a
// further one is closed as it connects.
#pragma once

#include "scpi/scpi_input.h"
#include "scpi/scpi_instrument.h"
#include "scpi/scpi_interpreter.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class CScpiServer
{
public:
    explicit CScpiServer(scpi::CScpiInstrument& instrument);
    ~CScpiServer();
    CScpiServer(const CScpiServer&) = delete;
    CScpiServer& operator=(const CScpiServer&) = delete;

    // False, with the system's reason, when the address cannot be listened on.
    bool Listen(const QHostAddress& address, quint16 nPort, QString& strError);
    // "127.0.0.1:5025", the real port when 0 was asked for; IPv6 in brackets.
    QString ListeningAddress() const;

    // Called with the client's address when a connection is refused because as many clients
    // as the server serves at once are connected.
    void SetRefusedHandler(std::function<void(const QString& strPeer, int nMostClients)> fn)
    {
        m_fnRefused = std::move(fn);
    }

    // Called after each message a client sent has been carried out (not after an input
    // error), with the message.
    void SetMessageDoneHandler(std::function<void(const std::string& strMessage)> fn)
    {
        m_fnMessageDone = std::move(fn);
    }

    // Serves until fnStop says so (looked at between messages and a few times a second);
    // a message being carried out is finished first.
    void Run(const std::function<bool()>& fnStop);

private:
    struct Connection;
    struct Job;

    void Accept();
    void Refuse(QTcpSocket* pSocket);
    void Read(const std::shared_ptr<Connection>& pConnection);
    void Schedule();
    void RunOneJob();

    scpi::CScpiInstrument& m_instrument;
    QObject m_context; // the receiver of every connection made here
    QTcpServer m_server;
    std::deque<Job> m_jobs;
    bool m_bScheduled = false;
    std::function<void()> m_fnQuit;
    std::function<bool()> m_fnStop;
    std::function<void(const QString&, int)> m_fnRefused;
    std::function<void(const std::string&)> m_fnMessageDone;
    int m_nConnections = 0;
};
