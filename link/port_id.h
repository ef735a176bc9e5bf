// Which serial port the link talks to. Windows names its ports by a COM number; other systems
// (and pseudo-terminals everywhere) name them by a device path. A port therefore carries both:
// the zero-based COM index (0 is COM1), or -1 when the port is known only by its name.
#pragma once

#include <string>

struct PortId
{
    int m_nIndex = -1;     // zero-based COM index, -1 when named only by m_strName
    std::string m_strName; // "COM7", "/dev/ttyUSB0", "/dev/pts/3"; may be empty for an index

    static PortId FromIndex(int nIndex);
    static PortId FromName(const std::string& strName);

    bool IsValid() const { return m_nIndex >= 0 || !m_strName.empty(); }
    // The name to show the operator: the given name, else "COM%d" of the index.
    std::string DisplayName() const;
    // The name the operating system opens: "\\.\COM10" for index 9 on Windows, the path
    // elsewhere; an index without a name stands for /dev/ttyS<index> outside Windows.
    std::string DeviceName() const;
    // The port as messages name it: what was opened, in the operator's words. "COM10" on
    // Windows, the device path elsewhere (/dev/ttyS2 for a port given as COM3).
    std::string OpenedName() const;

    // Two ports are the same when both have an index and the indices agree, or else when
    // their names agree.
    bool operator==(const PortId& other) const;
};
