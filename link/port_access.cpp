/*
 * Explains a refused serial port and guards an opened one. On POSIX systems it tests the device
 * file's access with the effective ids, finds the group that owns the file, and takes an exclusive
 * non-blocking flock on an opened descriptor. It names a holding process from /proc/locks or,
 * failing that, by scanning each process's open descriptors for the same device and inode. On
 * Windows each query returns a fixed answer. The two text builders at the end serve both platforms
 * and turn a holder or a group into the sentences the operator reads.
 */
#include "link/port_access.h"

#ifndef _WIN32
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>
#endif

namespace {

// Fallback group for the hint whenever the device's owning group cannot be found or is group 0.
constexpr const char* kSerialGroup = "dialout";

} // namespace

#ifdef _WIN32

// Windows answers: permissions are never blamed, the group is fixed, the lock always counts as
// taken and no holder is named, so callers use their generic texts.
bool PortAccessDenied(const std::string&)
{
    return false;
}

std::string PortGroup(const std::string&)
{
    return kSerialGroup;
}

bool LockOpenedPort(int)
{
    return true;
}

std::string PortHolderOf(const std::string&, int)
{
    return {};
}

#else

// Only EACCES counts as denied; a missing file or any other failure gives false, so the group hint
// appears only when permissions refuse.
bool PortAccessDenied(const std::string& strDevicePath)
{
    // The effective ids and capabilities decide, as they do for the open that failed.
    return faccessat(AT_FDCWD, strDevicePath.c_str(), R_OK | W_OK, AT_EACCESS) != 0 &&
           errno == EACCES;
}

std::string PortGroup(const std::string& strDevicePath)
{
    struct stat status = {};
    // Group 0 is root's group, which an operator should not be told to join, so the fallback group
    // is named instead.
    if (stat(strDevicePath.c_str(), &status) != 0 || status.st_gid == 0)
        return kSerialGroup;
    // getgrgid_r stores the entry's strings in this caller-supplied buffer; an entry too large for
    // it makes the call fail, and the fallback below is taken without a retry.
    std::vector<char> buffer(16384);
    group entry = {};
    group* pGroup = nullptr;
    if (getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &pGroup) != 0 ||
        pGroup == nullptr || pGroup->gr_name == nullptr)
        return kSerialGroup;
    // Copies the name into the returned string while buffer still exists, since gr_name points
    // into it.
    return pGroup->gr_name;
}

bool LockOpenedPort(int nDescriptor)
{
    // Retries only when a signal interrupted the call; LOCK_NB makes it fail at once instead of
    // waiting when another open holds the lock.
    while (flock(nDescriptor, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another open file description holds the lock (false); any other error
        // counts as taken.
        if (errno != EINTR)
            return errno != EWOULDBLOCK; // a system without flock on devices locks nothing
    }
    return true;
}

namespace {

// True for a non-empty name of digits only, such as the pid folders of /proc and the descriptor
// entries of /proc/<pid>/fd; "." and ".." fail.
bool IsProcessFolder(const char* pszName)
{
    for (const char* p = pszName; *p != 0; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
    }
    // An empty name passes the loop untouched, so it is rejected here.
    return *pszName != 0;
}

// True when one of the process's descriptors (but the excluded one) is open on the node.
bool HoldsNode(const std::string& strPid, const struct stat& node, int nExcludedDescriptor)
{
    const std::string strFolder = "/proc/" + strPid + "/fd";
    DIR* pFolder = opendir(strFolder.c_str());
    // A folder that cannot be opened counts as not holding the node.
    if (pFolder == nullptr)
        return false;
    bool bHolds = false;
    while (const dirent* pEntry = readdir(pFolder)) {
        // Skips non-numeric entries and the excluded descriptor; with -1 nothing is excluded, as
        // descriptor names are never negative.
        if (!IsProcessFolder(pEntry->d_name) || std::atoi(pEntry->d_name) == nExcludedDescriptor)
            continue;
        // Each fd entry is a symbolic link; stat follows it to the open file, so its device and
        // inode match the node whatever path opened it.
        struct stat status = {};
        if (stat((strFolder + "/" + pEntry->d_name).c_str(), &status) == 0 &&
            status.st_dev == node.st_dev && status.st_ino == node.st_ino) {
            bHolds = true;
            break;
        }
    }
    closedir(pFolder);
    return bHolds;
}

std::string ProgramName(const std::string& strPid)
{
    // comm holds the process's short command name on one line; if it cannot be read the name stays
    // empty and the generic text is used.
    std::ifstream comm("/proc/" + strPid + "/comm");
    std::string strName;
    std::getline(comm, strName);
    return strName.empty() ? "a program" : strName;
}

// The process whose flock on the node /proc/locks lists ("1: FLOCK  ADVISORY  WRITE 1234
// 00:18:4 0 EOF", the device as hexadecimal major:minor); empty when none. The lock names the
// owner better than an open descriptor, which others (a terminal server) may hold too.
std::string LockingProcess(const struct stat& node)
{
    std::ifstream locks("/proc/locks");
    std::string strLine;
    while (std::getline(locks, strLine)) {
        std::istringstream fields(strLine);
        std::string strNumber, strKind, strMode, strAccess, strPid, strWhere;
        // Splits on whitespace: with the sample line above, strKind is "FLOCK", strPid "1234" and
        // strWhere "00:18:4".
        fields >> strNumber >> strKind >> strMode >> strAccess >> strPid >> strWhere;
        unsigned int nMajor = 0;
        unsigned int nMinor = 0;
        unsigned long long nInode = 0;
        // %x reads major and minor as hexadecimal and %llu the inode as decimal, so "00:18:4"
        // gives major 0, minor 24, inode 4; lines that do not fit are skipped.
        if (strKind != "FLOCK" || !IsProcessFolder(strPid.c_str()) ||
            std::sscanf(strWhere.c_str(), "%x:%x:%llu", &nMajor, &nMinor, &nInode) != 3)
            continue;
        // The device numbers must match as well as the inode, since inode numbers repeat across
        // filesystems.
        if (nInode == node.st_ino && nMajor == major(node.st_dev) && nMinor == minor(node.st_dev))
            return strPid;
    }
    return {};
}

} // namespace

// Prefers the flock owner; otherwise scans /proc in directory order and stops at the first process
// with a descriptor on the node. Empty when the node cannot be stat'ed, /proc cannot be read or
// nobody is found.
std::string PortHolderOf(const std::string& strDevicePath, int nOwnDescriptor)
{
    struct stat node = {};
    if (stat(strDevicePath.c_str(), &node) != 0)
        return {};
    if (const std::string strPid = LockingProcess(node); !strPid.empty())
        return ProgramName(strPid) + " (process " + strPid + ")";
    // Only this process's own descriptor is excluded; in every other process all descriptors
    // count.
    const std::string strOwnPid = std::to_string(getpid());
    DIR* pProc = opendir("/proc");
    if (pProc == nullptr)
        return {};
    std::string strHolder;
    while (const dirent* pEntry = readdir(pProc)) {
        if (!IsProcessFolder(pEntry->d_name))
            continue;
        const std::string strPid = pEntry->d_name;
        if (HoldsNode(strPid, node, strPid == strOwnPid ? nOwnDescriptor : -1)) {
            strHolder = ProgramName(strPid) + " (process " + strPid + ")";
            break;
        }
    }
    closedir(pProc);
    return strHolder;
}

#endif

std::string PortInUseText(const std::string& strHolder)
{
    // An empty holder gives the generic wording: "" becomes "the port is in use by another
    // program".
    return "the port is in use by " + (strHolder.empty() ? "another program" : strHolder);
}

std::string PortAccessHint(const std::string& strGroup)
{
    // The group name appears twice, in the sentence and in the usermod command; logging in again
    // is needed because group membership is read at login.
    return "Serial ports are for members of the group " + strGroup +
           ": join it with \"sudo usermod -aG " + strGroup +
           " $USER\", then log out and in again. The quarvex package's udev rule gives the "
           "logged-in user the generator's adapter without that.";
}
