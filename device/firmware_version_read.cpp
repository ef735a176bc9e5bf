#include "device/firmware_version_read.h"

#include "device/register_map.h"
#include "link/modbus_master.h"

#include <cstdio>

CFirmwareVersionRead::CFirmwareVersionRead(CModBusMaster& modbus, int nAttemptLimit)
    : m_modbus(modbus), m_request(modbus, nAttemptLimit)
{
}

void CFirmwareVersionRead::Step()
{
    if (!m_modbus.IsOpen())
        return;
    if (m_request.State() == RequestState::idle) {
        m_request.Read(kDeviceAddress, kRegIdentity, kIdentityRegisterCount);
        return;
    }
    if (m_request.Check() == RequestState::answered)
        m_wVersion = m_request.Register(kRegFirmwareVersion - kRegIdentity);
}

std::string CFirmwareVersionRead::VersionText() const
{
    char szText[40];
    std::snprintf(szText, sizeof szText, "Firmware version %d.%d", m_wVersion >> 8,
                  m_wVersion & 0xFF);
    return szText;
}
