// What Windows' device manager knows of the serial port devices: each port's COM name and the
// description the USB bus reported for its device, which for an FTDI adapter is the product
// string of its EEPROM. QSerialPortInfo on Windows gives the driver's description instead
// ("USB Serial Port"), which never names the generator; these give discovery the adapter's own.
#pragma once

#include "link/port_discovery.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PortDevice
{
    std::string m_strPortName;       // "COM7"
    std::string m_strBusDescription; // UTF-8; empty when the bus reported none
};

// A string as SetupAPI and the registry return it: UTF-16LE code units in nBytes bytes, usually
// NUL-terminated. UTF-8 up to the first NUL; an unpaired surrogate or an odd last byte becomes
// U+FFFD, so a damaged description is still shown and never matched by accident.
std::string DecodeDeviceString(const std::uint8_t* pData, std::size_t nBytes);

// Gives each adapter the bus-reported description of the device on its port where there is one
// (port names compared without regard to case, as Windows compares them).
void ApplyBusDescriptions(std::vector<AdapterRecord>& arRecords,
                          const std::vector<PortDevice>& arDevices);

#ifdef _WIN32
// The present devices of the Ports class (SetupAPI): the port name from each device's registry
// key, the description from DEVPKEY_Device_BusReportedDeviceDesc.
std::vector<PortDevice> ListPortDevices();
#endif
