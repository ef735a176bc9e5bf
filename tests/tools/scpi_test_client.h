// A VISA client of `quarvexctl serve` as the serve tests use it: one TCP connection, answers
// read line by line and a block as a whole, each with a generous deadline.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <optional>

inline constexpr int kDeadlineMs = 60000;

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

inline QByteArray Block(const QByteArray& bytes)
{
    const QByteArray length = QByteArray::number(bytes.size());
    return "#" + QByteArray::number(length.size()) + length + bytes;
}
