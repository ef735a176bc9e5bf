// The SetupAPI side of port_devices.h: compiled for Windows only.
#include "link/port_devices.h"

// initguid.h first, so that this file defines the GUID and property key it uses.
#include <initguid.h>
#include <windows.h>

#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>

#include <algorithm>
#include <vector>

namespace {

// Reads the property in at most two calls: a 512-byte first try, then one retry sized to the
// length the failed call reported. Any other failure, or a value that is not a string, gives an
// empty description, which ApplyBusDescriptions ignores.
std::string BusDescriptionOf(HDEVINFO hInfo, SP_DEVINFO_DATA& device)
{
    std::vector<std::uint8_t> buffer(512);
    DEVPROPTYPE nType = 0;
    DWORD nSize = 0;
    auto read = [&] {
        return SetupDiGetDevicePropertyW(hInfo, &device, &DEVPKEY_Device_BusReportedDeviceDesc,
                                         &nType, buffer.data(), static_cast<DWORD>(buffer.size()),
                                         &nSize, 0);
    };
    if (!read()) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || nSize == 0)
            return {};
        buffer.resize(nSize);
        if (!read())
            return {};
    }
    if (nType != DEVPROP_TYPE_STRING)
        return {};
    // nSize is the value's byte length; the min keeps the decoder inside the buffer should the two
    // differ.
    return DecodeDeviceString(buffer.data(), std::min<std::size_t>(nSize, buffer.size()));
}

// "COM7": the value PortName of the device's hardware key, where the port's driver keeps it.
std::string PortNameOf(HDEVINFO hInfo, SP_DEVINFO_DATA& device)
{
    HKEY hKey = SetupDiOpenDevRegKey(hInfo, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (hKey == INVALID_HANDLE_VALUE)
        return {};
    std::uint8_t buffer[512] = {};
    DWORD nBytes = sizeof buffer;
    DWORD nType = 0;
    const LONG nResult = RegQueryValueExW(hKey, L"PortName", nullptr, &nType, buffer, &nBytes);
    // The key is closed before the result is checked, so every path below has already released it.
    RegCloseKey(hKey);
    if (nResult != ERROR_SUCCESS || nType != REG_SZ)
        return {};
    // nBytes now holds the length the query reported, so the decoder stops at the first NUL or at
    // that length.
    return DecodeDeviceString(buffer, nBytes);
}

} // namespace

std::vector<PortDevice> ListPortDevices()
{
    std::vector<PortDevice> arDevices;
    // DIGCF_PRESENT limits the list to devices attached now, so adapters that are unplugged are
    // not offered.
    HDEVINFO hInfo = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (hInfo == INVALID_HANDLE_VALUE)
        return arDevices;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    // SetupDiEnumDeviceInfo fails past the last index, which ends the loop; the same device record
    // is refilled for each index.
    for (DWORD nIndex = 0; SetupDiEnumDeviceInfo(hInfo, nIndex, &device); ++nIndex) {
        PortDevice entry{PortNameOf(hInfo, device), BusDescriptionOf(hInfo, device)};
        // A device without a readable PortName cannot be matched to a port and is dropped.
        if (!entry.m_strPortName.empty())
            arDevices.push_back(std::move(entry));
    }
    SetupDiDestroyDeviceInfoList(hInfo);
    return arDevices;
}
