// What an operator needs to hear when the system refuses a serial port for lack of permission:
// which group may use it, how to join that group, and that the package's udev rule spares the
// generator's adapter that step.
#pragma once

#include <string>

// True when this process may not read and write the device file (its permissions refuse it);
// false when it may, or when the file cannot be looked at. Always false on Windows, where a
// refused port means that another program holds it.
bool PortAccessDenied(const std::string& strDevicePath);

// The group that owns the device file, for the hint; "dialout" (the serial-port group of
// Debian) when the file is owned by root's group or cannot be looked at.
std::string PortGroup(const std::string& strDevicePath);

// The sentences that follow the system's "Permission denied".
std::string PortAccessHint(const std::string& strGroup);
