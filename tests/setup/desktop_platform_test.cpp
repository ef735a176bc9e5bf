#include "setup/desktop_platform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(DesktopPlatform, VersionFromKernelRelease)
{
    const struct
    {
        const char* pszRelease;
        std::int32_t nVersion;
    } cases[] = {
        {"6.1.0-18-amd64", 601},
        {"5.15.0-91-generic", 515},
        {"2.6.32", 206},
        {"10", 1000},
        {"4.19-rc1", 419},
        {"", 0},
        {"unknown", 0},
        {"6.x", 600},
        {"99999999999.5", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDesktopPlatform::VersionFromRelease(QString::fromLatin1(c.pszRelease)),
                  c.nVersion)
            << c.pszRelease;
}

TEST(DesktopPlatform, RunningSystemAndDriveAnswer)
{
    CDesktopPlatform platform;
    EXPECT_GT(platform.OsVersion(), 0);
    const std::optional<std::int64_t> nFree = platform.FreeSystemDriveBytes();
    ASSERT_TRUE(nFree.has_value());
    EXPECT_GE(*nFree, 0);
}

#ifndef Q_OS_WIN
class DesktopPlatformFiles : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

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
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(strScript), QFileInfo(strScript).absoluteFilePath());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(strMarkedText), QString());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(strPlainScript), QString());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(m_dir.path()), QString());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(m_dir.filePath("missing.sh")), QString());
    EXPECT_EQ(CDesktopPlatform::ProgramToStart(""), QString());
    EXPECT_FALSE(CDesktopPlatform::ProgramToStart("sh").isEmpty()); // found on the search path

    // Relative names resolve against the current directory.
    const QString strPrevious = QDir::currentPath();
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
    Write("report.sh",
          "#!/bin/sh\nprintf '%s|' \"$(pwd)\" \"$@\" > \"" + strReport.toUtf8() +
              ".part\"\n"
              "mv \"" +
              strReport.toUtf8() + ".part\" \"" + strReport.toUtf8() + "\"\n",
          true);
    const QString strPrevious = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    CDesktopPlatform platform;
    platform.ShellOpen("report.sh", "one \"two words\"", strWork);
    QDir::setCurrent(strPrevious);

    QDeadlineTimer deadline(20000);
    while (!QFile::exists(strReport) && !deadline.hasExpired())
        QThread::msleep(10);
    QFile report(strReport);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << "the program did not run";
    EXPECT_EQ(QString::fromUtf8(report.readAll()), strWork + "|one|two words|");
}
#endif

} // namespace
