/*
 * Turns what QSerialPortInfo reports into adapter records and port choices, and finds the port
 * that belongs to an adapter's serial number. ListDevices keeps only ports that carry both a
 * vendor and a product ID. On Windows, LookUpComPort reads the FTDI bus driver's registry entries.
 * Elsewhere it searches the by-id directory given to the constructor for a link whose name holds
 * the serial number. PlainPorts lists every port, with or without IDs, so one can be chosen by
 * name.
 */
#include "link/system_adapter_source.h"

#include "link/port_devices.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

#include <algorithm>

CSystemAdapterSource::CSystemAdapterSource(std::string strByIdDir)
    : m_strByIdDir(std::move(strByIdDir))
{
}

std::vector<AdapterRecord> CSystemAdapterSource::ListDevices()
{
    std::vector<AdapterRecord> arRecords;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // Ports lacking either ID cannot be matched to an adapter, so they never become records.
        if (!info.hasVendorIdentifier() || !info.hasProductIdentifier())
            continue;
        AdapterRecord record;
        record.m_wVendorId = info.vendorIdentifier();
        record.m_wProductId = info.productIdentifier();
        record.m_strSerial = info.serialNumber().toStdString();
        record.m_strDescription = info.description().toStdString();
#ifdef _WIN32
        // Windows opens ports by their short name ("COM3"); other systems need the device path
        // that systemLocation gives.
        record.m_strPortName = info.portName().toStdString();
#else
        record.m_strPortName = info.systemLocation().toStdString();
#endif
        arRecords.push_back(std::move(record));
    }
#ifdef _WIN32
    // The driver's description hides the adapter's own, which is the one naming the generator.
    ApplyBusDescriptions(arRecords, ListPortDevices());
#endif
    return arRecords;
}

#ifdef _WIN32

// The FTDI driver's own entries: the port name under the adapter's device parameters, else the
// number in its friendly name.
std::string CSystemAdapterSource::LookUpComPort(std::uint16_t wVendorId, std::uint16_t wProductId,
                                                const std::string& strSerial)
{
    QSettings registry("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS",
                       QSettings::NativeFormat);
    // QSettings separates registry keys with '/', so the backslashes of the built key are turned
    // into slashes.
    auto key = [&](bool bDeviceParameters) {
        return QString::fromStdString(
                   FtdiRegistryKey(wVendorId, wProductId, strSerial, bDeviceParameters))
            .replace('\\', '/');
    };
    std::string strPortName = registry.value(key(true) + "PortName").toString().toStdString();
    // "COM7" gives 7 from the text after its first three characters; a name of three characters or
    // fewer, or one with no number, leaves 0 and falls back to the friendly name.
    int nNumber = strPortName.size() > 3 ? ParsePortNumber(strPortName.substr(3)) : 0;
    if (nNumber <= 0) {
        std::string strFriendly =
            registry.value(key(false) + "FriendlyName").toString().toStdString();
        nNumber = ParsePortNumber(strFriendly);
    }
    // Empty when neither entry yields a positive number.
    return nNumber > 0 ? "COM" + std::to_string(nNumber) : std::string();
}

std::vector<PortChoice> CSystemAdapterSource::PlainPorts()
{
    return ComPortEntries();
}

#else

// udev names each adapter's port /dev/serial/by-id/usb-<maker>_<product>_<serial>-if00-port0,
// spaces as '_'; the link leads to the device.
std::string CSystemAdapterSource::LookUpComPort(std::uint16_t, std::uint16_t,
                                                const std::string& strSerial)
{
    // Without a serial number there is nothing to match in the link names.
    if (strSerial.empty())
        return {};
    // Spaces become '_', as they do in the link names.
    QString serial = QString::fromStdString(strSerial).replace(' ', '_');
    QDir dir(QString::fromStdString(m_strByIdDir));
    // Device files count as system files, so Files alone would not list the links that lead to
    // them.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The '_' before and the "-if" after pin the serial to its own place in the name, so a
        // serial that is part of a longer one does not match. The first match in name order wins.
        if (entry.fileName().contains("_" + serial + "-if"))
            return entry.canonicalFilePath().toStdString();
    }
    // A missing directory lists nothing and also ends here.
    return {};
}

std::vector<PortChoice> CSystemAdapterSource::PlainPorts()
{
    std::vector<PortChoice> arPorts;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        std::string strPath = info.systemLocation().toStdString();
        arPorts.push_back(PortChoice{strPath, PortId::FromName(strPath)});
    }
    // Sorted as plain text, so "/dev/ttyUSB10" comes before "/dev/ttyUSB2".
    std::sort(arPorts.begin(), arPorts.end(),
              [](const PortChoice& a, const PortChoice& b) { return a.m_strText < b.m_strText; });
    return arPorts;
}

#endif
