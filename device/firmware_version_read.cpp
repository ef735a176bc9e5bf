#include "device/firmware_version_read.h"

#include "device/register_map.h"
#include "link/modbus_codec.h"

#include <cstdio>

CFirmwareVersionRead::CFirmwareVersionRead(CModBusMaster& modbus, int nAttemptLimit)
    : m_modbus(modbus), m_nAttemptLimit(nAttemptLimit)
{
}

void CFirmwareVersionRead::Send()
{
    m_modbus.ReadRegisters(kDeviceAddress, kRegIdentity, kIdentityRegisterCount);
    ++m_nAttempts;
}

void CFirmwareVersionRead::Step()
{
    if (!m_modbus.IsOpen())
        return;
    if (m_nStep == kSend) {
        Send();
        m_nStep = kAwait;
        return;
    }
    if (m_nStep != kAwait)
        return;
    ReplyStatus status = m_modbus.CheckReply(kDeviceAddress, modbus::kReadHoldingRegisters,
                                             kRegIdentity, kIdentityRegisterCount);
    if (status.m_bArrived) {
        m_wVersion = m_modbus.ReplyRegister(kRegFirmwareVersion - kRegIdentity);
        m_nStep = kFinished;
    } else if (status.m_dwElapsed > static_cast<std::uint32_t>(kReplyTimeoutMs)) {
        if (m_nAttemptLimit > 0 && m_nAttempts >= m_nAttemptLimit)
            m_nStep = kGivenUp;
        else
            Send();
    }
}

std::string CFirmwareVersionRead::VersionText() const
{
    char szText[40];
    std::snprintf(szText, sizeof szText, "Firmware version %d.%d", m_wVersion >> 8,
                  m_wVersion & 0xFF);
    return szText;
}
