/*
 * Builds the port list shown to the operator. EnumerateAdapters keeps the source's devices of one
 * vendor and product pair, asks the source's lookup for a missing port name, and drops adapters
 * without a port or with a port already listed. DiscoverPorts merges the caller's extra adapters
 * and plain ports in the same way and hands both lists to FillPortList, which puts adapters first
 * and picks the selection. The helpers convert between COM names, indices and registry key text.
 */
#include "link/port_discovery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

bool IsDigit(char ch)
{
    return std::isdigit(static_cast<unsigned char>(ch)) != 0;
}

// Four hex digits with leading zeros: 0x0403 gives "0403"; lowercase is used for the registry key
// text.
std::string Hex4(std::uint16_t w, bool bLowerCase)
{
    char sz[8];
    std::snprintf(sz, sizeof sz, bLowerCase ? "%04x" : "%04X", w);
    return sz;
}

// The serial number comes from the adapter's EEPROM and becomes part of a registry key or file
// name in the lookup: one that could reach elsewhere (separators, control characters) is not
// looked up.
bool IsPlainSerial(const std::string& strSerial)
{
    // Backslash and slash could step into another key or folder, and bytes below 0x20 are control
    // characters; bytes from 0x80 up pass.
    return std::none_of(strSerial.begin(), strSerial.end(), [](char ch) {
        return ch == '\\' || ch == '/' || static_cast<unsigned char>(ch) < 0x20;
    });
}

} // namespace

int ParsePortNumber(std::string_view text)
{
    // Skips anything before the first digit, so "COM12" and "/dev/ttyS12" both give 12.
    auto it = std::find_if(text.begin(), text.end(), IsDigit);
    long nValue = 0;
    // Stops taking digits once the value reaches 1000000, so a long run of digits cannot overflow;
    // such a run ends between 1000000 and 9999999.
    for (; it != text.end() && IsDigit(*it) && nValue < 1000000; ++it)
        nValue = 10 * nValue + (*it - '0');
    return static_cast<int>(nValue);
}

PortId PortFromName(const std::string& strPortName)
{
    // Only "COM" followed by digits alone counts: "COM", "com7" and "COM7x" become names, and
    // "COM0" passes here but parses to 0 and also becomes a name.
    bool bComName = strPortName.size() > 3 && strPortName.rfind("COM", 0) == 0 &&
                    std::all_of(strPortName.begin() + 3, strPortName.end(), IsDigit);
    if (bComName && ParsePortNumber(strPortName) >= 1) {
        // The COM number is one-based and the index zero-based: "COM7" gives index 6.
        PortId port = PortId::FromIndex(ParsePortNumber(strPortName) - 1);
        return port;
    }
    return PortId::FromName(strPortName);
}

bool NamesGenerator(std::string_view description)
{
    return description.find("Orlenta") != std::string_view::npos ||
           description.find("Quarvex") != std::string_view::npos;
}

void EnumerateAdapters(CAdapterSource& source, std::vector<DevType>& arList)
{
    for (const AdapterRecord& record : source.ListDevices()) {
        // Only the one vendor and product pair is kept; any other USB serial device is skipped
        // here.
        if (record.m_wVendorId != kFtdiVendorId || record.m_wProductId != kFt232ProductId)
            continue;
        DevType dev;
        dev.m_strProductId = Hex4(record.m_wProductId, false);
        dev.m_strSerial = record.m_strSerial;
        dev.m_strVendorId = Hex4(record.m_wVendorId, false);
        dev.m_strDescription = record.m_strDescription;
        dev.m_strPortName = record.m_strPortName;
        // The lookup runs only when the system gave no port name and the serial passes
        // IsPlainSerial.
        if (dev.m_strPortName.empty() && IsPlainSerial(record.m_strSerial))
            dev.m_strPortName =
                source.LookUpComPort(record.m_wVendorId, record.m_wProductId, record.m_strSerial);
        // An adapter whose port nobody knows cannot be opened: binding it to COM1 instead
        // would send the generator's frames to whatever sits there.
        if (dev.m_strPortName.empty())
            continue;
        // A later record for a port already listed is dropped, so the first one keeps its
        // description.
        bool bListed = std::any_of(arList.begin(), arList.end(), [&](const DevType& other) {
            return other.m_strPortName == dev.m_strPortName;
        });
        if (!bListed)
            arList.push_back(std::move(dev));
    }
}

std::vector<PortChoice> ComPortEntries()
{
    std::vector<PortChoice> arEntries;
    // 256 entries, from "COM1" with index 0 to "COM256" with index 255.
    for (int k = 0; k < 256; ++k)
        arEntries.push_back(PortChoice{"COM" + std::to_string(k + 1), PortId::FromIndex(k)});
    return arEntries;
}

std::string FtdiRegistryKey(std::uint16_t wVendorId, std::uint16_t wProductId,
                            const std::string& strSerial, bool bDeviceParameters)
{
    std::string strSerialKey = strSerial;
    // Spaces become underscores: with the header's example, serial "AB 12" yields the subkey
    // "VID_0403+PID_6001+AB_12A\0000\".
    std::replace(strSerialKey.begin(), strSerialKey.end(), ' ', '_');
    std::string strKey = "VID_" + Hex4(wVendorId, true) + "+PID_" + Hex4(wProductId, true) + "+" +
                         strSerialKey + "A\\0000\\";
    return bDeviceParameters ? strKey + "Device Parameters\\" : strKey;
}

PortList FillPortList(const std::vector<DevType>& arAdapters,
                      const std::vector<PortChoice>& arPlain, PortId remembered)
{
    PortList list;
    // With any adapter the first one is preselected by default; with none, nothing is until a
    // plain port matches below.
    list.m_nSelection = arAdapters.empty() ? -1 : 0;
    for (const DevType& dev : arAdapters) {
        PortId port = PortFromName(dev.m_strPortName);
        int nEntry = static_cast<int>(list.m_arEntries.size());
        list.m_arEntries.push_back(PortChoice{dev.m_strDescription, port});
        // When several adapters name the generator the last wins; setting remembered to its port
        // stops a later adapter on the old remembered port from taking the selection.
        if (NamesGenerator(dev.m_strDescription)) {
            list.m_bGeneratorFound = true;
            list.m_nSelection = nEntry;
            remembered = port;
        }
        // Otherwise an adapter on the remembered port is selected, replacing the default of entry
        // 0.
        if (port == remembered)
            list.m_nSelection = nEntry;
    }
    for (const PortChoice& choice : arPlain) {
        // Reached only with no adapters, since any adapter sets a selection; e.g. with
        // ComPortEntries as the plain list and remembered index 2, "COM3" at entry 2 is selected.
        if (list.m_nSelection == -1 && remembered.IsValid() && choice.m_port == remembered)
            list.m_nSelection = static_cast<int>(list.m_arEntries.size());
        list.m_arEntries.push_back(choice);
    }
    return list;
}

PortList DiscoverPorts(CAdapterSource& source, const DiscoveryExtras& extras,
                       const PortId& remembered)
{
    std::vector<DevType> arAdapters;
    EnumerateAdapters(source, arAdapters);
    // Extra adapters are added only for port names not yet present, so an attached adapter wins
    // over an extra one with the same name.
    for (const DevType& dev : extras.m_arAdapters) {
        bool bListed = std::any_of(arAdapters.begin(), arAdapters.end(), [&](const DevType& o) {
            return o.m_strPortName == dev.m_strPortName;
        });
        if (!bListed)
            arAdapters.push_back(dev);
    }
    std::vector<PortChoice> arPlain = source.PlainPorts();
    // Compared with PortId's operator==, so an extra port equal to a listed one is not added
    // twice.
    for (const PortChoice& choice : extras.m_arPorts) {
        bool bListed = std::any_of(arPlain.begin(), arPlain.end(),
                                   [&](const PortChoice& o) { return o.m_port == choice.m_port; });
        if (!bListed)
            arPlain.push_back(choice);
    }
    return FillPortList(arAdapters, arPlain, remembered);
}

int FindPortEntry(const PortList& list, const PortId& port)
{
    // Linear search in list order; when an adapter and a plain entry share a port, the adapter's
    // earlier entry is returned.
    for (std::size_t i = 0; i < list.m_arEntries.size(); ++i) {
        if (list.m_arEntries[i].m_port == port)
            return static_cast<int>(i);
    }
    return -1;
}
