// Keeps what a test's dialogs remember (their window sizes and places) out of the user's own
// settings: while the test program runs, QSettings reads and writes in a folder of its own.
#pragma once

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class CScratchSettings : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
    }

private:
    QTemporaryDir m_folder;
};

// Registers the scratch settings for the whole test program; use once per program, at
// namespace scope: `const auto* const kSettings = UseScratchSettings();`
inline ::testing::Environment* UseScratchSettings()
{
    return ::testing::AddGlobalTestEnvironment(new CScratchSettings);
}

// For a test that makes the main dialog: its settings, its operation log, the documents folder
// and the file dialogs' folder all stay in the test's own folder home.
inline void KeepUserFilesIn(const QString& home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home + "/state"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + "/settings");
}

inline void KeepUserFilesIn(const QTemporaryDir& home)
{
    KeepUserFilesIn(home.path());
}
