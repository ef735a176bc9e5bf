#include "definition_test_support.h"
#include "files/atomic_file.h"
#include "files/definition_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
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

TEST_F(AtomicFile, ReadOnlyFileIsNotReplaced)
{
    std::filesystem::permissions(m_strTarget, std::filesystem::perms::owner_read);
    if (OpenFile(m_strTarget, "r+b"))
        GTEST_SKIP() << "this user may write read-only files";
    EXPECT_EQ(SaveDefinitionFile(m_strTarget, WaveformDefinition()), frCannotCreate);
    EXPECT_EQ(ReadBytes(m_strTarget), m_arOld);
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
