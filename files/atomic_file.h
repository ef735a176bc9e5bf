// A file written in full or not at all: the bytes go to a temporary file beside the target,
// which replaces the target only once every byte was written. An earlier file of the same
// name therefore survives any failure, and nobody sees a half-written file under its name.
#pragma once

#include "files/file_handle.h"

#include <cstdint>
#include <filesystem>
#include <span>

class CAtomicFile
{
public:
    CAtomicFile() = default;
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    ~CAtomicFile() { Abandon(); }

    // Starts writing the target. Fails when the target is a folder or an existing file that
    // may not be written, or when no file can be created in the target's folder.
    bool Create(const std::filesystem::path& target);

    // Appends bytes; false once any write has failed (later writes are skipped).
    bool Write(std::span<const std::uint8_t> bytes);

    // Finishes the file and puts it in the target's place; false when a write, the close or
    // the replacement failed, in which case the target is as it was before Create.
    bool Commit();

    // Drops what was written; the target is as it was before Create.
    void Abandon();

    bool IsOpen() const { return m_pFile != nullptr; }

private:
    bool CreateTemporary();

    std::filesystem::path m_strTargetPath;
    std::filesystem::path m_strTempPath;
    FileHandle m_pFile;
    bool m_bFailed = false;
};
