#include "link/serial_transport.h"

#include "link/port_access.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {

// A write may take its wire time plus this much before it counts as failed (milliseconds).
constexpr int kWriteTimeoutBaseMs = 100;

} // namespace

CSerialTransport::CSerialTransport()
{
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this] {
        if (m_fnBytesArrived)
            m_fnBytesArrived();
    });
}

void CSerialTransport::SetBytesArrivedHandler(std::function<void()> fnHandler)
{
    m_fnBytesArrived = std::move(fnHandler);
}

CSerialTransport::~CSerialTransport()
{
    Close();
}

void CSerialTransport::KeepError()
{
    m_strError = m_port.errorString().toStdString();
}

bool CSerialTransport::Open(const PortId& port, int nBaudRate)
{
    Close();
    m_strError.clear();
    m_bInUse = false;
    m_port.setPortName(QString::fromStdString(port.DeviceName()));
    if (!m_port.open(QIODevice::ReadWrite)) {
        KeepError();
        AddAccessHint(port.DeviceName());
        return false;
    }
    if (!LockDevice(port.DeviceName()))
        return false;
    bool bOk = m_port.setBaudRate(nBaudRate) && m_port.setDataBits(QSerialPort::Data8) &&
               m_port.setParity(QSerialPort::NoParity) &&
               m_port.setStopBits(QSerialPort::OneStop) &&
               m_port.setFlowControl(QSerialPort::NoFlowControl) && m_port.clear();
    if (!bOk) {
        KeepError();
        m_port.close();
        return false;
    }
    return true;
}

bool CSerialTransport::LockDevice(const std::string& strDevicePath)
{
#ifdef _WIN32
    (void)strDevicePath;
    return true;
#else
    const int nDescriptor = static_cast<int>(m_port.handle());
    if (LockOpenedPort(nDescriptor))
        return true;
    m_bInUse = true;
    m_strError = PortInUseText(PortHolderOf(strDevicePath, nDescriptor));
    m_port.close();
    return false;
#endif
}

// A port refused for its permissions (not one held by another program, which QSerialPort reports
// as a permission error too) leaves the operator stuck without knowing the group to join.
void CSerialTransport::AddAccessHint(const std::string& strDevicePath)
{
    if (m_port.error() != QSerialPort::PermissionError)
        return;
    if (PortAccessDenied(strDevicePath)) {
        m_strError += ". " + PortAccessHint(PortGroup(strDevicePath));
        return;
    }
    // Refused although this process may use the device: another program holds it (Qt's lock
    // file, or the exclusive mode a non-root open meets).
    m_bInUse = true;
    m_strError += ": " + PortInUseText(PortHolderOf(strDevicePath, -1));
}

bool CSerialTransport::SetLine(int nBaudRate, bool bRts, bool bDtr)
{
    if (!m_port.isOpen() || !m_port.setBaudRate(nBaudRate)) {
        KeepError();
        return false;
    }
    // Ports without modem lines (pseudo-terminals) refuse these; the link needs neither line.
    m_port.setRequestToSend(bRts);
    m_port.setDataTerminalReady(bDtr);
    m_port.clearError();
    return true;
}

void CSerialTransport::Close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

bool CSerialTransport::CheckVanished()
{
    // An unplugged adapter shows as a resource error, or as a read that finds the line hung up
    // (end of file), which QSerialPort reports as a read error. Either way the port is useless
    // until it is opened again.
    switch (m_port.error()) {
    case QSerialPort::NoError:
        return false;
    case QSerialPort::ResourceError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // QSerialPort's text here is often that of an earlier, harmless failure (a modem
        // line that a pseudo-terminal refused), so say what happened instead.
        m_strError = "the port was closed or the device went away";
        return true;
    default:
        // Time-outs of the zero-length waits are no failure.
        m_port.clearError();
        return false;
    }
}

std::int64_t CSerialTransport::Write(const std::uint8_t* pData, std::size_t nCount)
{
    if (!m_port.isOpen() || CheckVanished())
        return -1;
    qint64 nQueued =
        m_port.write(reinterpret_cast<const char*>(pData), static_cast<qint64>(nCount));
    if (nQueued < 0)
        return CheckVanished() ? -1 : 0;
    // Wire time and then some: never longer than 100 ms plus 1 ms a byte.
    QDeadlineTimer deadline(kWriteTimeoutBaseMs +
                            static_cast<int>(std::min<std::size_t>(nCount, 1 << 20)));
    while (m_port.bytesToWrite() > 0 && !deadline.hasExpired() &&
           m_port.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
    }
    if (CheckVanished())
        return -1;
    qint64 nLeft = m_port.bytesToWrite();
    if (nLeft > 0) {
        // Not sent in time: drop the rest rather than let half a frame go out later.
        m_port.clear(QSerialPort::Output);
        m_strError = "Write time-out";
    }
    return nQueued - nLeft;
}

std::int64_t CSerialTransport::Pending()
{
    if (!m_port.isOpen())
        return -1;
    // Takes what the system holds without waiting, also when no event loop runs.
    m_port.waitForReadyRead(0);
    if (CheckVanished())
        return -1;
    return m_port.bytesAvailable();
}

std::int64_t CSerialTransport::Read(std::uint8_t* pData, std::size_t nCount)
{
    qint64 nRead = m_port.read(reinterpret_cast<char*>(pData), static_cast<qint64>(nCount));
    if (nRead < 0 || CheckVanished())
        return -1;
    return nRead;
}

bool CSerialTransport::WaitForBytes(int nMs)
{
    if (!m_port.isOpen())
        return false;
    if (m_port.bytesAvailable() > 0)
        return true;
    m_port.waitForReadyRead(nMs);
    return !CheckVanished() && m_port.bytesAvailable() > 0;
}
