// The adapters and serial ports this computer has, as QSerialPortInfo reports them.
#pragma once

#include "link/port_discovery.h"

#include <string>

class CSystemAdapterSource : public CAdapterSource
{
public:
    // strByIdDir: where the system names serial devices by adapter and serial number.
    explicit CSystemAdapterSource(std::string strByIdDir = "/dev/serial/by-id");

    std::vector<AdapterRecord> ListDevices() override;
    std::string LookUpComPort(std::uint16_t wVendorId, std::uint16_t wProductId,
                              const std::string& strSerial) override;
    std::vector<PortChoice> PlainPorts() override;

private:
    std::string m_strByIdDir;
};
