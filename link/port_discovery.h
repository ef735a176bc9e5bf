// Fills the port choice: one entry per attached FT232 adapter, labelled with its description,
// then the plain ports; preselects the adapter that names the generator, or else the port
// remembered from the last run. Where the adapters come from is an adapter source: the system's
// USB serial ports in the program, a table in the tests.
#pragma once

#include "link/port_id.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One discovered adapter.
struct DevType
{
    std::string m_strProductId;   // "6001"
    std::string m_strSerial;      // from the adapter's EEPROM
    std::string m_strVendorId;    // "0403"
    std::string m_strDescription; // from the adapter's EEPROM; names the generator on one
    std::string m_strPortName;    // "COM7" on Windows, the device path elsewhere
    int m_nKind = 2;              // 2: found among the attached adapters; nothing reads it
};

// A USB serial device as the system reports it.
struct AdapterRecord
{
    std::uint16_t m_wVendorId = 0;
    std::uint16_t m_wProductId = 0;
    std::string m_strSerial;
    std::string m_strDescription;
    std::string m_strPortName; // empty when the system did not say
};

// One entry of the port choice: the text shown and the port it stands for.
struct PortChoice
{
    std::string m_strText;
    PortId m_port;
};

struct PortList
{
    std::vector<PortChoice> m_arEntries;
    int m_nSelection = -1; // -1: nothing selected
    bool m_bGeneratorFound = false;
};

class CAdapterSource
{
public:
    virtual ~CAdapterSource() = default;
    virtual std::vector<AdapterRecord> ListDevices() = 0;
    // The port the system's own records give an adapter (the driver's registry entries on
    // Windows, /dev/serial/by-id elsewhere); empty when they do not know it.
    virtual std::string LookUpComPort(std::uint16_t wVendorId, std::uint16_t wProductId,
                                      const std::string& strSerial) = 0;
    // The plain entries after the adapters: COM1 ... COM256 on Windows, the system's serial
    // devices elsewhere.
    virtual std::vector<PortChoice> PlainPorts() = 0;
};

constexpr std::uint16_t kFtdiVendorId = 0x0403;
constexpr std::uint16_t kFt232ProductId = 0x6001;

// The number that starts at the text's first digit; 0 when there is none.
int ParsePortNumber(std::string_view text);
// "COM7" stands for index 6; any other name is a path.
PortId PortFromName(const std::string& strPortName);
// Whether an adapter description names the generator ("Orlenta" or "Quarvex", case-sensitive).
bool NamesGenerator(std::string_view description);
// Appends the attached FT232 adapters, one per port name.
void EnumerateAdapters(CAdapterSource& source, std::vector<DevType>& arList);
// COM1 ... COM256, index 0 ... 255.
std::vector<PortChoice> ComPortEntries();
// The driver's registry subkey of an adapter under ...\Enum\FTDIBUS\, spaces of the serial
// number as '_': "VID_0403+PID_6001+AB_12A\0000\Device Parameters\" (or without the last part).
std::string FtdiRegistryKey(std::uint16_t wVendorId, std::uint16_t wProductId,
                            const std::string& strSerial, bool bDeviceParameters);

PortList FillPortList(const std::vector<DevType>& arAdapters,
                      const std::vector<PortChoice>& arPlain, PortId remembered);

// What the caller adds to what the system offers.
struct DiscoveryExtras
{
    // Offered as adapters after the attached ones (the in-process simulator).
    std::vector<DevType> m_arAdapters;
    // Offered after the plain ports unless already there (ports given by path).
    std::vector<PortChoice> m_arPorts;
};

PortList DiscoverPorts(CAdapterSource& source, const DiscoveryExtras& extras,
                       const PortId& remembered);
// The entry of the port, or -1.
int FindPortEntry(const PortList& list, const PortId& port);
