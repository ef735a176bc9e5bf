#include "files/atomic_file.h"

#include <random>
#include <string>
#include <system_error>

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

// An existing file is written only where it could be opened for writing itself, so a
// read-only or locked file stays as it is.
bool TargetMayBeWritten(const std::filesystem::path& target)
{
    std::error_code ec;
    const auto status = std::filesystem::status(target, ec);
    if (ec || !std::filesystem::exists(status))
        return true;
    if (!std::filesystem::is_regular_file(status))
        return false;
    return OpenFile(target, "r+b") != nullptr;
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
        m_pFile = OpenFile(m_strTempPath, "wbx");
        if (m_pFile)
            return true;
        std::error_code ec;
        if (!std::filesystem::exists(m_strTempPath, ec))
            return false; // not a name clash: the folder refuses new files
    }
    return false;
}

bool CAtomicFile::Create(const std::filesystem::path& target)
{
    Abandon();
    m_strTargetPath = target;
    m_bFailed = false;
    return TargetMayBeWritten(target) && CreateTemporary();
}

bool CAtomicFile::Write(std::span<const std::uint8_t> bytes)
{
    if (!m_pFile || m_bFailed)
        return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_pFile.get()) != bytes.size())
        m_bFailed = true;
    return !m_bFailed;
}

bool CAtomicFile::Commit()
{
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
    if (!m_pFile)
        return;
    m_pFile.reset();
    std::error_code ec;
    std::filesystem::remove(m_strTempPath, ec);
    m_strTempPath.clear();
}
