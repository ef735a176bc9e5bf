#include "definition_test_support.h"
#include "files/atomic_file.h"
#include "files/definition_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

class AtomicFile : public TempFolder
{
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        m_strTarget = m_strFolder / "target.ini";
        WriteBytes(m_strTarget, m_arOld);
    }

    std::size_t FolderEntries() const
    {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(m_strFolder),
                          std::filesystem::directory_iterator()));
    }

    const std::vector<std::uint8_t> m_arOld = {0xFF, 0xFE, 'o', 0, 'l', 0, 'd', 0};
    std::filesystem::path m_strTarget;
};

const std::vector<std::uint8_t> kNew(200'000, 'n');

} // namespace

TEST_F(AtomicFile, TargetChangesOnlyAtCommit)
{
    CAtomicFile file;
    ASSERT_TRUE(file.Create(m_strTarget));
    ASSERT_TRUE(file.Write(kNew));
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld);
    EXPECT_TRUE(file.Commit());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(m_strTarget), kNew);
    EXPECT_EQ(FolderEntries(), 1u);
}

TEST_F(AtomicFile, AbandonedOrDestroyedWritesLeaveTheOldFile)
{
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Create(m_strTarget));
        file.Write(kNew);
        file.Abandon();
        EXPECT_FALSE(file.Commit());
        ASSERT_TRUE(file.Create(m_strTarget));
        file.Write(kNew);
    }
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld);
    EXPECT_EQ(FolderEntries(), 1u);
}

TEST_F(AtomicFile, TargetThatBecameAFolderFailsAtCommit)
{
    CAtomicFile file;
    ASSERT_TRUE(file.Create(m_strTarget));
    file.Write(kNew);
    std::filesystem::remove(m_strTarget);
    std::filesystem::create_directory(m_strTarget);
    WriteBytes(m_strTarget / "inside", m_arOld);
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(std::filesystem::is_directory(m_strTarget));
    EXPECT_EQ(ReadBytes(m_strTarget / "inside"), m_arOld);
    EXPECT_EQ(FolderEntries(), 1u);
}

#ifndef _WIN32
TEST_F(AtomicFile, ReplacedFileKeepsItsPermissions)
{
    using std::filesystem::perms;
    std::filesystem::permissions(m_strTarget,
                                 perms::owner_read | perms::owner_write | perms::group_read);
    ASSERT_EQ(SaveDefinitionFile(m_strTarget, WaveformDefinition()), frOk);
    EXPECT_EQ(std::filesystem::status(m_strTarget).permissions(),
              perms::owner_read | perms::owner_write | perms::group_read);
}

// What the system refuses a user who may not write the target, or may not create files in its
// folder; stands in for those rights whoever runs the tests, root included.
FileOpener Refusing(std::vector<std::string> arRefusedModes,
                    std::filesystem::path onlyPath = std::filesystem::path())
{
    return [arRefusedModes, onlyPath](const std::filesystem::path& path, const char* pszMode) {
        const bool bRefused = std::find(arRefusedModes.begin(), arRefusedModes.end(), pszMode) !=
                                  arRefusedModes.end() &&
                              (onlyPath.empty() || path == onlyPath);
        return bRefused ? FileHandle() : OpenFile(path, pszMode);
    };
}

const FileOpener kReadOnlyTarget = Refusing({"r+b", "wb"});
const FileOpener kFolderRefusesNewFiles = Refusing({"wbx"});

ino_t Inode(const std::filesystem::path& path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_ino;
}

TEST_F(AtomicFile, ReadOnlyFileIsNotReplaced)
{
    CAtomicFile file(kReadOnlyTarget);
    EXPECT_FALSE(file.Create(m_strTarget));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld);
    EXPECT_EQ(FolderEntries(), 1u);
}

// The same with the system's own permissions; root may write read-only files, so there it
// shows as skipped (the seam above covers the path).
TEST_F(AtomicFile, ReadOnlyFileIsNotReplacedByAnOrdinaryUser)
{
    std::filesystem::permissions(m_strTarget, std::filesystem::perms::owner_read);
    if (OpenFile(m_strTarget, "r+b"))
        GTEST_SKIP() << "this user may write read-only files";
    EXPECT_EQ(SaveDefinitionFile(m_strTarget, WaveformDefinition()), frCannotCreate);
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld);
}

TEST_F(AtomicFile, WritableTargetInAFolderThatRefusesNewFilesIsWrittenInPlace)
{
    using std::filesystem::perms;
    std::filesystem::permissions(m_strTarget, perms::owner_read | perms::owner_write);
    const ino_t inode = Inode(m_strTarget);
    CAtomicFile file(kFolderRefusesNewFiles);
    ASSERT_TRUE(file.Create(m_strTarget));
    EXPECT_TRUE(file.InPlace());
    ASSERT_TRUE(file.Write(std::span(kNew).first(1000)));
    ASSERT_TRUE(file.Write(std::span(kNew).subspan(1000)));
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld) << "nothing is written before Commit";
    EXPECT_TRUE(file.Commit());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(m_strTarget), kNew);
    EXPECT_EQ(Inode(m_strTarget), inode);
    EXPECT_EQ(std::filesystem::status(m_strTarget).permissions(),
              perms::owner_read | perms::owner_write);
    EXPECT_EQ(FolderEntries(), 1u);

    // A shorter content leaves no tail of the longer one.
    ASSERT_TRUE(file.Create(m_strTarget));
    ASSERT_TRUE(file.Write(m_arOld));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld);
}

TEST_F(AtomicFile, InPlaceWritesThatFailOrAreAbandonedSaySo)
{
    {
        CAtomicFile file(kFolderRefusesNewFiles);
        ASSERT_TRUE(file.Create(m_strTarget));
        file.Write(kNew);
    } // destroyed without Commit
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld);

    // The target could be opened when checked but no longer when written.
    bool bChecked = false;
    CAtomicFile file([&](const std::filesystem::path& path, const char* pszMode) {
        if (std::string(pszMode) == "wbx" || (std::string(pszMode) == "wb" && bChecked))
            return FileHandle();
        bChecked = bChecked || std::string(pszMode) == "r+b";
        return OpenFile(path, pszMode);
    });
    ASSERT_TRUE(file.Create(m_strTarget));
    file.Write(kNew);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Failure(), frWriteFailedInPlace);
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld);
    EXPECT_STRNE(FileResultMessage(frWriteFailedInPlace), FileResultMessage(frWriteFailed));
}

TEST_F(AtomicFile, NewFileInAFolderThatRefusesNewFilesIsRefused)
{
    CAtomicFile file(kFolderRefusesNewFiles);
    EXPECT_FALSE(file.Create(m_strFolder / "new.ini"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(FolderEntries(), 1u);
}

// The folder's own permissions; root may create files anywhere, so there it shows as skipped.
TEST_F(AtomicFile, FolderWithoutWriteRightsStillSavesAWritableTarget)
{
    using std::filesystem::perms;
    std::filesystem::permissions(m_strFolder, perms::owner_read | perms::owner_exec);
    const bool bFolderWritable = static_cast<bool>(OpenFile(m_strFolder / "probe", "wbx"));
    std::filesystem::remove(m_strFolder / "probe");
    const FileResult result = SaveDefinitionFile(m_strTarget, WaveformDefinition());
    std::filesystem::permissions(m_strFolder, perms::owner_all);
    if (bFolderWritable)
        GTEST_SKIP() << "this user may create files in any folder";
    EXPECT_EQ(result, frOk);
    const std::vector<std::uint8_t> saved = ReadBytes(m_strTarget);
    ASSERT_GT(saved.size(), 100'000u);
    EXPECT_EQ(saved[0], 0xFF);
    EXPECT_EQ(FolderEntries(), 1u);
}

TEST_F(AtomicFile, SymbolicLinkIsWrittenThroughAndStays)
{
    const std::filesystem::path other = m_strFolder / "elsewhere";
    std::filesystem::create_directory(other);
    const std::filesystem::path real = other / "real.ini";
    WriteBytes(real, m_arOld);
    const std::filesystem::path link = m_strFolder / "link.ini";
    std::filesystem::create_symlink("elsewhere/real.ini", link);
    const std::filesystem::path dangling = m_strFolder / "dangling.ini";
    std::filesystem::create_symlink("elsewhere/later.ini", dangling);

    for (const auto& [target, pointee] :
         {std::pair{link, real}, std::pair{dangling, other / "later.ini"}}) {
        ASSERT_EQ(SaveDefinitionFile(target, WaveformDefinition()), frOk) << target;
        EXPECT_TRUE(std::filesystem::is_symlink(target)) << target;
        EXPECT_TRUE(std::filesystem::is_regular_file(pointee)) << pointee;
        EXPECT_EQ(ReadBytes(target), ReadBytes(pointee));
        EXPECT_GT(ReadBytes(pointee).size(), 100'000u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other),
                            std::filesystem::directory_iterator()),
              2)
        << "no temporary file left beside the files written";
}

#ifndef _WIN32
// A device or a pipe cannot be replaced by a file: it is written as it is and stays what it is.
TEST_F(AtomicFile, DevicesAndPipesAreWrittenAsTheyAre)
{
    CAtomicFile sink;
    ASSERT_TRUE(sink.Create("/dev/null"));
    ASSERT_TRUE(sink.Write(kNew));
    EXPECT_TRUE(sink.Commit());
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    const std::filesystem::path fifo = m_strFolder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::uint8_t> arRead;
    std::thread reader([&] { arRead = ReadBytes(fifo); });
    CAtomicFile pipe;
    const bool bCreated = pipe.Create(fifo);
    const bool bWritten = bCreated && pipe.Write(kNew) && pipe.Commit();
    if (!bWritten) {
        // Let the reader see an end, so that the test fails rather than waits for ever.
        std::FILE* pUnblock = std::fopen(fifo.c_str(), "wb");
        if (pUnblock != nullptr)
            std::fclose(pUnblock);
    }
    reader.join();
    EXPECT_TRUE(bWritten);
    EXPECT_EQ(arRead, kNew);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(FolderEntries(), 2u) << "no temporary file beside the pipe";
}
#endif

// Only root can hand a file to another user; for anyone else this shows as skipped.
TEST_F(AtomicFile, ReplacedFileKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another owner";
    constexpr uid_t kOwner = 4321;
    constexpr gid_t kGroup = 4322;
    ASSERT_EQ(::chown(m_strTarget.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(SaveDefinitionFile(m_strTarget, WaveformDefinition()), frOk);
    struct stat info = {};
    ASSERT_EQ(::stat(m_strTarget.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOwner);
    EXPECT_EQ(info.st_gid, kGroup);
    EXPECT_GT(ReadBytes(m_strTarget).size(), 100'000u);
}

// A file-size limit makes the disk refuse bytes part-way through, as a full disk does.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_pPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = nBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_pPreviousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_pPreviousHandler)(int) = nullptr;
};

TEST_F(AtomicFile, FailedWriteKeepsTheOldFileAndReportsIt)
{
    FileResult nSaveResult = frOk;
    bool bCommitted = true;
    {
        const FileSizeLimit limit(64 * 1024);
        nSaveResult = SaveDefinitionFile(m_strTarget, DistinctDefinition()); // ~130 KB
        CAtomicFile file;
        ASSERT_TRUE(file.Create(m_strTarget));
        file.Write(kNew);
        bCommitted = file.Commit();
    }
    EXPECT_EQ(nSaveResult, frWriteFailed);
    EXPECT_FALSE(bCommitted);
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld);
    EXPECT_EQ(FolderEntries(), 1u);
    EXPECT_STRNE(FileResultMessage(frWriteFailed), "");
}
#endif
