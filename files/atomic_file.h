// A file written in full or not at all: the bytes go to a temporary file beside the target,
// which replaces the target only once every byte was written. An earlier file of the same
// name therefore survives any failure, and nobody sees a half-written file under its name.
//
// Where the folder refuses new files but the target itself may be written, or where a
// replacement could not keep the target's owner, the target is written in place instead:
// the whole content is gathered first and written in one go at Commit, so the operator's
// right to change the file is never refused for want of a right to the folder. A device or a
// pipe (/dev/null, a FIFO) is written the same way: nothing could take its place.
#pragma once

#include "files/file_handle.h"
#include "files/file_result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

// Opens a file by path and mode as OpenFile does. Tests hand in one that refuses what the
// system would refuse another user, so those paths are tested whoever runs the tests.
using FileOpener = std::function<FileHandle(const std::filesystem::path&, const char*)>;

class CAtomicFile
{
public:
    explicit CAtomicFile(FileOpener fnOpen = OpenFile) : m_fnOpen(std::move(fnOpen)) {}
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    ~CAtomicFile() { Abandon(); }

    // Starts writing the target; a symbolic link is followed, so the file it points to is
    // written and the link stays. Fails when the target is a folder or an existing file that
    // may not be written, or when it does not exist and its folder refuses new files.
    bool Create(const std::filesystem::path& target);

    // Appends bytes; false once any write has failed (later writes are skipped).
    bool Write(std::span<const std::uint8_t> bytes);

    // Finishes the file and puts it in the target's place; false when a write, the close or
    // the replacement failed, in which case the target is as it was before Create (unless it
    // was written in place, see Failure).
    bool Commit();

    // Drops what was written; the target is as it was before Create.
    void Abandon();

    bool IsOpen() const { return m_pFile != nullptr || m_bInPlaceOpen; }
    // Whether the target is (or was last) written in place rather than replaced.
    bool InPlace() const { return m_bInPlace; }
    // What a failed Commit means for the operator: an earlier file is unchanged, or (written
    // in place) it may be incomplete.
    FileResult Failure() const { return m_bInPlace ? frWriteFailedInPlace : frWriteFailed; }

private:
    bool CreateTemporary();
    bool KeepOwner();
    bool CommitInPlace();

    FileOpener m_fnOpen;
    std::filesystem::path m_strTargetPath; // the file written, symbolic links followed
    std::filesystem::path m_strTempPath;
    FileHandle m_pFile;
    bool m_bFailed = false;
    bool m_bInPlace = false;               // the target is (or was last) written in place
    bool m_bInPlaceOpen = false;           // gathering the content to be written in place
    std::vector<std::uint8_t> m_arInPlace; // the content while writing in place
};

// Writes the whole text to the target through a CAtomicFile: frOk, or what the failure means
// for the operator (frCannotCreate, or CAtomicFile::Failure).
FileResult WriteWholeFile(const std::filesystem::path& target, std::string_view text,
                          FileOpener fnOpen = OpenFile);
