// A fixture for tests that make the main dialog without a generator: its settings stay in the
// test's own folder and no adapter is found.
#pragma once

#include "app/main_dialog.h"
#include "no_adapters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class OfflineMainDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        m_options.pAdapterSource = &m_noAdapters;
    }

    QTemporaryDir m_home;
    CNoAdapters m_noAdapters;
    MainDialogOptions m_options;
};
