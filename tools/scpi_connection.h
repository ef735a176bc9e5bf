// One client's TCP connection of `quarvexctl serve`, on the socket itself rather than a
// QTcpSocket: a client may half-close (send its messages, then shut its sending side, as
// `nc -N` does) and still be answered, which QTcpSocket cannot do (it closes the connection on
// the first end of input); and the server must see exactly how much it holds for the client.
// Keepalive finds a peer that went away without a word; the client's next message is
// acknowledged at once, so that its own Nagle does not hold a query back behind a command
// that answered nothing.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CScpiConnection
{
public:
    // Takes the accepted socket over (non-blocking from now on; closed with this object).
    explicit CScpiConnection(qintptr nDescriptor);
    ~CScpiConnection();
    CScpiConnection(const CScpiConnection&) = delete;
    CScpiConnection& operator=(const CScpiConnection&) = delete;

    enum class ReadResult
    {
        data,    // bytes were appended
        nothing, // none waiting now
        ended,   // the client will send nothing more (it may still read)
        failed,  // the connection is gone
    };
    // Appends at most nMost bytes that have arrived.
    ReadResult Read(std::string& strInto, std::size_t nMost);
    // Bytes the client has sent that wait unread in the system.
    std::size_t Waiting() const;

    // Queued and sent as the client takes them; dropped once the connection is gone.
    void Write(std::string_view bytes);
    std::size_t Unsent() const { return m_strOut.size() - m_nOutSent; }

    bool InputEnded() const { return m_bInputEnded; }
    bool IsGone() const { return m_nDescriptor < 0 || m_bFailed; }
    const QString& Peer() const { return m_strPeer; }

    // Readable: bytes (or the input's end, or a failure) have arrived. Written: some of what
    // was queued was sent, or the connection turned out gone while sending it.
    void SetHandlers(std::function<void()> fnReadable, std::function<void()> fnWritten);
    // The system keeps what arrives while reading is paused; TCP then holds the client back.
    void PauseReading(bool bPause);

    // Waits up to nMs for what is queued to be sent (the server is ending).
    void FlushWithin(int nMs);

    // Ends the connection: what is queued is dropped.
    void Close();

private:
    void Flush();
    void DropSent();
    void SetSocketOptions();
    void AcknowledgeAtOnce();

    qintptr m_nDescriptor = -1;
    QString m_strPeer;
    QObject m_context;
    std::unique_ptr<QSocketNotifier> m_pReadNotifier;
    std::unique_ptr<QSocketNotifier> m_pWriteNotifier;
    std::function<void()> m_fnReadable;
    std::function<void()> m_fnWritten;
    std::string m_strOut;
    std::size_t m_nOutSent = 0;
    bool m_bInputEnded = false;
    bool m_bFailed = false;
    bool m_bReadingPaused = false;
};
