// What an operator needs to hear when the system refuses a serial port: for lack of permission,
// which group may use it, how to join that group, and that the package's udev rule spares the
// generator's adapter that step; when another program holds it, which one. And the lock that
// gives a generator one owner, whatever name reaches it.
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

// Takes the device's own lock on an open descriptor: an exclusive, non-blocking flock. It binds
// every name of the device (a symbolic link such as /dev/quarvex0, another path to the same node)
// and root too, which the lock file named after the path and TIOCEXCL do not: two programs
// talking to one generator interleave their frames and take each other's replies. True when
// taken; false when another open of the device holds it. Always true on Windows, which opens
// COM ports exclusively anyway.
bool LockOpenedPort(int nDescriptor);

// Who else holds the device open, as "quarvexctl (process 1234)": the first process found with
// a descriptor on the same device node, leaving out this process's descriptor nOwnDescriptor
// (-1: none). Empty when the system does not tell (no /proc, no right to look, Windows).
std::string PortHolderOf(const std::string& strDevicePath, int nOwnDescriptor);

// "the port is in use by quarvexctl (process 1234)", or "... by another program" without a
// holder.
std::string PortInUseText(const std::string& strHolder);
