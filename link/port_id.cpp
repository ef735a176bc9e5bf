/*
 * Builds and compares port identities: a non-negative index gets a "COM<index+1>" name, while a
 * name-only port keeps index -1. DisplayName, DeviceName and OpenedName derive the shown, opened
 * and reported names from these two fields, and equality prefers the index over the name.
 */
#include "link/port_id.h"

PortId PortId::FromIndex(int nIndex)
{
    PortId port;
    // Any negative index becomes -1 with an empty name, an invalid port; FromIndex(9) gives the
    // name "COM10".
    port.m_nIndex = nIndex < 0 ? -1 : nIndex;
    if (port.m_nIndex >= 0)
        port.m_strName = "COM" + std::to_string(nIndex + 1);
    return port;
}

PortId PortId::FromName(const std::string& strName)
{
    PortId port;
    port.m_strName = strName;
    return port;
}

std::string PortId::DisplayName() const
{
    if (!m_strName.empty())
        return m_strName;
    return m_nIndex >= 0 ? "COM" + std::to_string(m_nIndex + 1) : std::string();
}

std::string PortId::DeviceName() const
{
#ifdef _WIN32
    if (m_nIndex >= 0)
        return "\\\\.\\COM" + std::to_string(m_nIndex + 1);
    return m_strName;
#else
    // An index whose name is empty or starts with "COM" maps to /dev/ttyS<index>, e.g. index 2 to
    // /dev/ttyS2; an index with another name opens that name.
    if (m_nIndex >= 0 && (m_strName.empty() || m_strName.rfind("COM", 0) == 0))
        return "/dev/ttyS" + std::to_string(m_nIndex);
    return m_strName;
#endif
}

std::string PortId::OpenedName() const
{
#ifdef _WIN32
    return DisplayName();
#else
    return DeviceName();
#endif
}

bool PortId::operator==(const PortId& other) const
{
    if (m_nIndex >= 0 && other.m_nIndex >= 0)
        return m_nIndex == other.m_nIndex;
    // An indexed port never equals a name-only one, even FromIndex(6) and FromName("COM7").
    if (m_nIndex >= 0 || other.m_nIndex >= 0)
        return false;
    return m_strName == other.m_strName;
}
