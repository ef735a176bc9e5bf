#include "files/atomic_file.h"

#include <random>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// Tries this many random names before giving up on a folder.
constexpr int kTemporaryNameAttempts = 16;

// Symbolic links are followed (a bounded number of times, as the system does), so that
// saving through a link writes the file it points to, even one that does not exist yet.
std::filesystem::path FollowLinks(const std::filesystem::path& target)
{
    constexpr int kMaxLinks = 40;
    std::filesystem::path path = target;
    std::error_code ec;
    for (int i = 0; i < kMaxLinks && std::filesystem::is_symlink(path, ec); ++i) {
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec)
            break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// An existing file is written only where it could be opened for writing itself, so a
// read-only or locked file stays as it is.
bool TargetMayBeWritten(const std::filesystem::path& target, const FileOpener& fnOpen)
{
    std::error_code ec;
    const auto status = std::filesystem::status(target, ec);
    if (ec || !std::filesystem::exists(status))
        return true;
    if (!std::filesystem::is_regular_file(status))
        return false;
    return fnOpen(target, "r+b") != nullptr;
}

// A device or a pipe (/dev/null, a FIFO, a shell's process substitution) holds no content
// that a file could replace: it is written as it is. The system follows the links itself,
// since a pipe's link (/dev/fd/63 -> "pipe:[...]") names no path.
bool IsStreamTarget(const std::filesystem::path& target)
{
    std::error_code ec;
    const auto status = std::filesystem::status(target, ec);
    return !ec && (std::filesystem::is_character_file(status) || std::filesystem::is_fifo(status));
}

std::filesystem::path TemporaryName(const std::filesystem::path& target, std::uint64_t nTag)
{
    char tag[24];
    std::snprintf(tag, sizeof tag, ".%016llx.tmp", static_cast<unsigned long long>(nTag));
    std::filesystem::path name = target;
    name += tag;
    return name;
}

// Puts the finished file in the target's place, replacing a file that is there.
bool MoveOverTarget(const std::filesystem::path& from, const std::filesystem::path& to)
{
#ifdef _WIN32
    // Plain rename on Windows refuses an existing target; this replaces it on the same volume.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
#endif
}

} // namespace

bool CAtomicFile::CreateTemporary()
{
    std::random_device device;
    std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) | device());
    for (int i = 0; i < kTemporaryNameAttempts; ++i) {
        m_strTempPath = TemporaryName(m_strTargetPath, generator());
        // "x": create the file, never open one that is there already.
        m_pFile = m_fnOpen(m_strTempPath, "wbx");
        if (m_pFile)
            return true;
        std::error_code ec;
        if (!std::filesystem::exists(m_strTempPath, ec))
            break; // not a name clash: the folder refuses new files
    }
    m_strTempPath.clear();
    return false;
}

// The replacement belongs to whoever saves; it is given the target's owner and group, and
// where that is not allowed the target is written in place instead, so that saving never
// hands another user's file to the one who saved it.
bool CAtomicFile::KeepOwner()
{
#ifndef _WIN32
    struct stat target = {};
    struct stat temporary = {};
    if (::stat(m_strTargetPath.c_str(), &target) != 0 ||
        ::fstat(::fileno(m_pFile.get()), &temporary) != 0)
        return true; // no target yet: the new file is the saver's
    if (target.st_uid == temporary.st_uid && target.st_gid == temporary.st_gid)
        return true;
    return ::fchown(::fileno(m_pFile.get()), target.st_uid, target.st_gid) == 0;
#else
    return true;
#endif
}

bool CAtomicFile::Create(const std::filesystem::path& target)
{
    Abandon();
    m_bFailed = m_bInPlace = false;
    if (IsStreamTarget(target)) {
        m_strTargetPath = target;
        m_bInPlace = m_bInPlaceOpen = true;
        return true;
    }
    m_strTargetPath = FollowLinks(target);
    if (!TargetMayBeWritten(m_strTargetPath, m_fnOpen))
        return false;
    if (CreateTemporary()) {
        if (KeepOwner())
            return true;
        Abandon();
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_strTargetPath, ec))
        return false; // nothing to write in place: the folder refuses the new file
    m_bInPlace = m_bInPlaceOpen = true;
    return true;
}

bool CAtomicFile::Write(std::span<const std::uint8_t> bytes)
{
    if (m_bInPlaceOpen) {
        m_arInPlace.insert(m_arInPlace.end(), bytes.begin(), bytes.end());
        return true;
    }
    if (!m_pFile || m_bFailed)
        return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_pFile.get()) != bytes.size())
        m_bFailed = true;
    return !m_bFailed;
}

// The target is opened only now, with the whole content at hand, so that it is truncated and
// rewritten in one go.
bool CAtomicFile::CommitInPlace()
{
    m_bInPlaceOpen = false;
    const std::vector<std::uint8_t> content = std::move(m_arInPlace);
    m_arInPlace.clear();
    FileHandle pFile = m_fnOpen(m_strTargetPath, "wb");
    if (!pFile)
        return false;
    bool bOk = std::fwrite(content.data(), 1, content.size(), pFile.get()) == content.size();
    bOk = std::fflush(pFile.get()) == 0 && bOk;
    return std::fclose(pFile.release()) == 0 && bOk;
}

bool CAtomicFile::Commit()
{
    if (m_bInPlaceOpen)
        return CommitInPlace();
    if (!m_pFile)
        return false;
    m_bFailed = m_bFailed || std::fflush(m_pFile.get()) != 0;
    m_bFailed = std::fclose(m_pFile.release()) != 0 || m_bFailed;
    std::error_code ec;
    if (!m_bFailed) {
        // The new file keeps the permissions of the one it replaces.
        const auto perms = std::filesystem::status(m_strTargetPath, ec).permissions();
        if (!ec && perms != std::filesystem::perms::unknown)
            std::filesystem::permissions(m_strTempPath, perms, ec);
        m_bFailed = !MoveOverTarget(m_strTempPath, m_strTargetPath);
    }
    if (m_bFailed)
        std::filesystem::remove(m_strTempPath, ec);
    m_strTempPath.clear();
    return !m_bFailed;
}

void CAtomicFile::Abandon()
{
    m_bInPlaceOpen = false;
    m_arInPlace.clear();
    if (!m_pFile)
        return;
    m_pFile.reset();
    std::error_code ec;
    std::filesystem::remove(m_strTempPath, ec);
    m_strTempPath.clear();
}

FileResult WriteWholeFile(const std::filesystem::path& target, std::string_view text,
                          FileOpener fnOpen)
{
    CAtomicFile file(std::move(fnOpen));
    if (!file.Create(target))
        return frCannotCreate;
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!file.Write(std::span(pBytes, text.size())) || !file.Commit())
        return file.Failure();
    return frOk;
}
