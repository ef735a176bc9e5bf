// A fixture for tests that make the main dialog on the virtual generator over a real
// pseudo-terminal: the generator is the one adapter found, the dialog's settings, operation log
// and documents stay in the test's own folder, and a failing test prints what the generator
// was asked and what the dialog said.
#pragma once

#include "app/dialog_template.h"
#include "app/main_dialog.h"
#include "no_adapters.h"
#include "scratch_settings.h"
#include "sim/pty_server.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>

// Long enough for any transfer on a busy machine; only a fault reaches it.
constexpr int kDeadlineMs = 10000;

// Runs the event loop until the condition holds; false when the deadline passes first. Unlike
// QTest::qWaitFor it never sleeps between events, so transfers run at their own pace.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kDeadlineMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // The dialog's 1 ms tick wakes this at the latest.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class SimulatedMainDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        KeepUserFilesIn(m_home);
        std::string error;
        ASSERT_TRUE(m_server.Open(error)) << error;
        ASSERT_TRUE(m_server.Start());
    }

    void TearDown() override
    {
        if (HasFailure())
            PrintWhatHappened();
        m_pDlg.reset();
        m_server.Close();
    }

    // What a failing test prints; a fixture that records more prints that too.
    virtual void PrintWhatHappened() const
    {
        std::cerr << "requests:\n";
        for (const std::string& request : m_generator.DescribeLog())
            std::cerr << "  " << request << "\n";
        for (const QString& message : m_messages)
            std::cerr << "message: " << message.toStdString() << "\n";
    }

    DevType GeneratorAdapter() const
    {
        DevType adapter;
        adapter.m_strProductId = "6001";
        adapter.m_strVendorId = "0403";
        adapter.m_strDescription = "Quarvex virtual generator";
        adapter.m_strPortName = m_server.SlavePath();
        return adapter;
    }

    // Makes the dialog, on the generator (its start-up read begins) or with no adapter found;
    // the fixture sets its prompts and shows it.
    CMainDialog& Make(bool withGenerator, const PortId& preselected = {})
    {
        MainDialogOptions options;
        options.pAdapterSource = &m_noAdapters;
        if (withGenerator)
            options.extras.m_arAdapters.push_back(GeneratorAdapter());
        options.preselectedPort = preselected;
        m_pDlg = std::make_unique<CMainDialog>(options);
        return *m_pDlg;
    }

    bool WaitIdle(int timeoutMs = kDeadlineMs)
    {
        return WaitFor([this] { return !m_pDlg->Sequencer().IsBusy(); }, timeoutMs);
    }

    void Click(int id) { FindControl<QAbstractButton>(m_pDlg.get(), id)->click(); }
    QLineEdit* Edit(int id) const { return FindControl<QLineEdit>(m_pDlg.get(), id); }

    QTemporaryDir m_home;
    CVirtualGenerator m_generator;
    CPtyServer m_server{m_generator};
    CNoAdapters m_noAdapters;
    std::unique_ptr<CMainDialog> m_pDlg;
    QStringList m_messages; // what the dialog's message boxes said
};
