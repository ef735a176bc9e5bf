#include "device/device_link.h"

#include "device/operation_texts.h"

bool CDeviceLink::EnsureOpen()
{
    if (m_modbus.IsOpen() && m_chosenPort == m_modbus.OpenPort())
        return true;
    ++m_nOpenings;
    m_modbus.Close();
    if (!m_chosenPort.IsValid() || !m_modbus.OpenAt(m_chosenPort, kBaudRate)) {
        m_modbus.Close(); // an open that failed halfway leaves no port open
        return false;
    }
    return true;
}

std::string CDeviceLink::OpenFailureText() const
{
    if (!m_chosenPort.IsValid())
        return OperationTexts::kNoPortChosen;
    std::string strText = OperationTexts::kUnableToOpen;
    strText += m_chosenPort.OpenedName();
    if (!m_modbus.LastError().empty())
        strText += ": " + m_modbus.LastError();
    return strText;
}
