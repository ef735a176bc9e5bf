// `quarvexctl serve`'s network side: a raw TCP socket per client (the VISA resource
// TCPIP0::host::port::SOCKET), each with its own input, error queue and status registers.
// Every connection is read and accepted at all times: a client's messages are carried out in
// the order it sent them, each once the one before has been answered; what needs no device is
// answered at once, also while another client's transfer runs, and the instrument carries out
// the device commands of all clients one at a time in the order they reached it, so no two
// operations' frames ever interleave on the line. A message is carried out only once it has
// arrived whole: a client gone in the middle of a block sends nothing to the generator; one
// gone during a write leaves the write to end as it would. At most 16 clients are served at
// once (each may hold up to 16 MiB of input and answers); a further one is closed as it
// connects.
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
#include <vector>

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

    // Serves until fnStop says so (looked at ten times a second); answers already made still
    // reach their clients, a device command under way is left to the caller.
    void Run(const std::function<bool()>& fnStop);

private:
    struct Connection;

    void Accept();
    void Refuse(QTcpSocket* pSocket);
    void Read(const std::shared_ptr<Connection>& pConnection);
    void Serve(const std::shared_ptr<Connection>& pConnection);
    void OnMessageDone(const std::shared_ptr<Connection>& pConnection, std::size_t nBytes,
                       const std::string& strMessage, const std::string& strAnswer);
    void ForgetIfGone(const std::shared_ptr<Connection>& pConnection);
    void OnStateChanged();

    scpi::CScpiInstrument& m_instrument;
    QObject m_context; // the receiver of every connection made here
    QTcpServer m_server;
    std::vector<std::shared_ptr<Connection>> m_arConnections;
    std::function<void(const QString&, int)> m_fnRefused;
    std::function<void(const std::string&)> m_fnMessageDone;
};
