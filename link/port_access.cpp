#include "link/port_access.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace {

constexpr const char* kSerialGroup = "dialout";

} // namespace

#ifdef _WIN32

bool PortAccessDenied(const std::string&)
{
    return false;
}

std::string PortGroup(const std::string&)
{
    return kSerialGroup;
}

#else

bool PortAccessDenied(const std::string& strDevicePath)
{
    // The effective ids and capabilities decide, as they do for the open that failed.
    return faccessat(AT_FDCWD, strDevicePath.c_str(), R_OK | W_OK, AT_EACCESS) != 0 &&
           errno == EACCES;
}

std::string PortGroup(const std::string& strDevicePath)
{
    struct stat status = {};
    if (stat(strDevicePath.c_str(), &status) != 0 || status.st_gid == 0)
        return kSerialGroup;
    std::vector<char> buffer(16384);
    group entry = {};
    group* pGroup = nullptr;
    if (getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &pGroup) != 0 ||
        pGroup == nullptr || pGroup->gr_name == nullptr)
        return kSerialGroup;
    return pGroup->gr_name;
}

#endif

std::string PortAccessHint(const std::string& strGroup)
{
    return "Serial ports are for members of the group " + strGroup +
           ": join it with \"sudo usermod -aG " + strGroup +
           " $USER\", then log out and in again. The quarvex package's udev rule gives the "
           "logged-in user the generator's adapter without that.";
}
