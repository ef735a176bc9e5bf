/*
 * Tests FileSystemPath, which maps a menu path written for Windows onto the names that really
 * exist on a case-sensitive file system. The fixture builds a tree whose names differ from the
 * menu spellings only in letter case, including folders holding several case variants of one name,
 * and makes that tree the current directory so relative menu paths resolve there; TearDown
 * restores the previous directory. Each case pairs a menu path with the path expected back.
 */
#include "setup/menu_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

#ifndef Q_OS_WIN
// A medium made on Windows, seen on a file system that tells letter case apart.
class MenuPathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : {"TOOLS/Check.sh", "Setup.INI", "both/Same.txt", "both/SAME.txt",
                                 "both/same.TXT", "exact/readme.txt", "exact/README.TXT"}) {
            // Each file's folder is made first; opening for writing then creates the file empty.
            QDir(m_dir.path()).mkpath(QFileInfo(m_dir.filePath(name)).path());
            QFile file(m_dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        m_strPrevious = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    void TearDown() override { QDir::setCurrent(m_strPrevious); }

    QTemporaryDir m_dir;
    QString m_strPrevious;
};

TEST_F(MenuPathTest, FindsEachPartWhateverItsLetterCase)
{
    const QString strRoot = m_dir.path();
    // Backslashes become slashes and each existing part takes its on-disk spelling, while dot
    // segments, an absolute prefix and a trailing separator stay.
    const struct
    {
        QString strMenuPath;
        QString strExpected;
    } cases[] = {
        {"setup.ini", "Setup.INI"},
        {"tools\\check.sh", "TOOLS/Check.sh"},
        {"Tools/CHECK.SH", "TOOLS/Check.sh"},
        {".\\tools\\..\\tools\\check.sh", "./TOOLS/../TOOLS/Check.sh"},
        {strRoot + "/tools/check.sh", strRoot + "/TOOLS/Check.sh"},
        {"tools\\", "TOOLS/"},
        {"exact\\README.TXT", "exact/README.TXT"}, // the name as written comes first
        {"exact\\Readme.txt", "exact/README.TXT"}, // else the first in name order
        {"both\\same.txt", "both/SAME.txt"},
        {"tools\\missing.sh", "tools/missing.sh"}, // not there: as written
        {"nowhere\\check.sh", "nowhere/check.sh"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSystemPath(c.strMenuPath).toStdString(), c.strExpected.toStdString())
            << c.strMenuPath.toStdString();
}
#endif

} // namespace
