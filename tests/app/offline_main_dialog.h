// A fixture for tests that make the main dialog without a generator: its settings, operation
// log and documents stay in the test's own folder and no adapter is found.
#pragma once

#include "app/main_dialog.h"
#include "no_adapters.h"
#include "scratch_settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class OfflineMainDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        KeepUserFilesIn(m_home);
        m_options.pAdapterSource = &m_noAdapters;
    }

    QTemporaryDir m_home;
    CNoAdapters m_noAdapters;
    MainDialogOptions m_options;
};
