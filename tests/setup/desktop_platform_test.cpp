/*
 * Tests the desktop platform against the real system: the OS version, which exists only on
 * Windows, the free space of the system drive compared with std::filesystem, and, outside Windows,
 * which paths count as startable programs and that ShellOpen runs a script with its arguments in a
 * given folder. The file tests share a fixture that writes files into a temporary folder with
 * chosen owner permissions and removes them with the fixture.
 */
#include "setup/desktop_platform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(DesktopPlatform, VersionIsWindowsOnly)
{
    CDesktopPlatform platform;
#ifdef Q_OS_WIN
    // The ASSERT ends the test before the dereference below when there is no version.
    ASSERT_TRUE(platform.OsVersion().has_value());
    EXPECT_GE(*platform.OsVersion(), 501); // nothing older runs Qt 6
#else
    // Menu files state Windows versions; no other system's numbers compare.
    EXPECT_EQ(platform.OsVersion(), std::nullopt);
#endif
}

// The free space is what this user may write on the system drive, as the file
// system reports it (other programs may write meanwhile, hence the margin).
TEST(DesktopPlatform, FreeSpaceIsThatOfTheSystemDrive)
{
    CDesktopPlatform platform;
    const std::optional<std::int64_t> nFree = platform.FreeSystemDriveBytes();
    ASSERT_TRUE(nFree.has_value());
#ifdef Q_OS_WIN
    const std::filesystem::space_info space = std::filesystem::space("C:/");
#else
    const std::filesystem::space_info space = std::filesystem::space("/");
#endif
    // 256 shifted left by 20 bits is 268435456 bytes, 256 MiB of tolerance between the two
    // readings.
    constexpr std::int64_t kMargin = std::int64_t{256} << 20;
    EXPECT_NEAR(static_cast<double>(*nFree), static_cast<double>(space.available),
                static_cast<double>(kMargin));
    // Free space can never exceed capacity; the cast is needed because capacity is unsigned.
    EXPECT_LE(static_cast<std::uintmax_t>(*nFree), space.capacity);
}

#ifndef Q_OS_WIN
// SetUp fails the test at once if the temporary folder could not be made, so no test writes
// outside it.
class DesktopPlatformFiles : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Writes the bytes to a file in the temporary folder with owner read and write, plus owner
    // execute when asked, and returns its full path; that execute bit alone is what separates the
    // two .sh files below.
    QString Write(const QString& strName, const QByteArray& bytes, bool bExecutable)
    {
        QFile file(m_dir.filePath(strName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (bExecutable)
            permissions |= QFileDevice::ExeOwner;
        file.setPermissions(permissions);
        return file.fileName();
    }

    QTemporaryDir m_dir;
};

TEST_F(DesktopPlatformFiles, ProgramsAreRunnableFilesAndDocumentsAreTheRest)
{
    const QString strScript = Write("tool.sh", "#!/bin/sh\nexit 0\n", true);
    const QString strMarkedText = Write("readme.txt", "Read me\n", true); // FAT marks all
    const QString strPlainScript = Write("plain.sh", "#!/bin/sh\nexit 0\n", false);
    // An executable script resolves to its absolute path; a text file is refused even with the
    // execute bit, and so are a script without it, a folder, a missing file and an empty name,
    // each giving an empty string.
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(strScript), QFileInfo(strScript).absoluteFilePath());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(strMarkedText), QString());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(strPlainScript), QString());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(m_dir.path()), QString());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(m_dir.filePath("missing.sh")), QString());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(""), QString());
    EXPECT_FALSE(CDesktopPlatform::ProgramToStart("sh").isEmpty()); // found on the search path

    // Relative names resolve against the current directory.
    const QString strPrevious = QDir::currentPath();
    // The current directory belongs to the whole process, so it is restored right after the call
    // and before the result is checked.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const QString strRelative = CDesktopPlatform::ProgramToStart("tool.sh");
    QDir::setCurrent(strPrevious);
    EXPECT_EQ(strRelative, QFileInfo(strScript).absoluteFilePath());
}

TEST_F(DesktopPlatformFiles, StartsAProgramWithItsArgumentsInItsFolder)
{
    QDir(m_dir.path()).mkpath("work");
    const QString strWork = QFileInfo(m_dir.filePath("work")).canonicalFilePath();
    const QString strReport = m_dir.filePath("report.txt");
    // The script writes its working directory and each argument, each followed by a bar, to a
    // .part file and then renames it, so the report appears complete in one step and the polling
    // below never reads it half written.
    Write("report.sh",
          "#!/bin/sh\nprintf '%s|' \"$(pwd)\" \"$@\" > \"" + strReport.toUtf8() +
              ".part\"\n"
              "mv \"" +
              strReport.toUtf8() + ".part\" \"" + strReport.toUtf8() + "\"\n",
          true);
    const QString strPrevious = QDir::currentPath();
    // The program is named relatively, so it is found from this folder while it must run in
    // strWork.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    CDesktopPlatform platform;
    platform.ShellOpen("report.sh", "one \"two words\"", strWork);
    QDir::setCurrent(strPrevious);

    // The program may still be running when ShellOpen returns, so the report is polled every 10 ms
    // for up to 20 seconds.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(strReport) && !deadline.hasExpired())
        QThread::msleep(10);
    QFile report(strReport);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << "the program did not run";
    // strWork is canonical because pwd prints the resolved folder; the quoted two words arrive as
    // one argument.
    EXPECT_EQ(QString::fromUtf8(report.readAll()), strWork + "|one|two words|");
}
#endif

} // namespace
