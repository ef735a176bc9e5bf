// The definition being edited is saved aside while it holds unsaved edits, and a copy left
// behind by a program that was killed is offered at the next start.
#include "app/autosave.h"
#include "app/dialog_template.h"
#include "app/main_dialog.h"
#include "no_adapters.h"
#include "qstring_printer.h"
#include "scratch_settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Set only in the child process that EditAndKill starts; its value is the home folder that child
// uses.
const char* const kVictimVariable = "QUARVEX_AUTOSAVE_VICTIM_HOME";
constexpr int kDeadlineMs = 30000;

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kDeadlineMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Each pass runs events for up to 50 ms, so the dialogs' timers and saves keep running
        // while the condition is polled.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

QString AutosavePath(const QString& home)
{
    // Where KeepUserFilesIn(home) makes the main dialog keep its autosave; tests check the file
    // there, not through CAutosave.
    return home + "/state/Tamberlin/quarvex/autosave.ini";
}

TEST(Autosave, KeepsADefinitionWholeAndRemovesIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CAutosave autosave(folder.filePath("state/autosave.ini"));
    EXPECT_FALSE(autosave.Exists());
    WaveformDefinition def;
    ResetDefinition(def);
    def.m_fV12Angle = 77.0;
    def.m_fNormalScale[chI3][9] = 12.5;
    ASSERT_TRUE(autosave.Save(def));
    EXPECT_TRUE(autosave.Exists());
    // The save writes a ".part" file first and renames it, so none may be left after a save that
    // succeeded.
    EXPECT_FALSE(QFile::exists(autosave.Path() + ".part"));
    WaveformDefinition back;
    ASSERT_TRUE(autosave.Load(back));
    // The selected preset is not saved, so it is copied over before the whole definitions are
    // compared.
    back.m_nPreset = def.m_nPreset; // a file does not carry the selection
    EXPECT_EQ(back, def);
    autosave.Remove();
    EXPECT_FALSE(autosave.Exists());
    EXPECT_FALSE(autosave.Load(back));
}

// The program killed by the test: it types an angle, waits until the autosave has kept it, says
// so, and waits to be killed. Registered only when the test below starts it.
class CKilledEditor : public ::testing::Test
{
public:
    void TestBody() override
    {
        const QString home = qEnvironmentVariable(kVictimVariable);
        KeepUserFilesIn(home);
        CNoAdapters noAdapters;
        MainDialogOptions options;
        options.pAdapterSource = &noAdapters;
        CMainDialog dlg(options);
        dlg.show();
        auto* angle = FindControl<QLineEdit>(&dlg, CMainDialog::IDC_V12_ANGLE);
        angle->setFocus();
        angle->selectAll();
        QTest::keyClicks(angle, "77");
        // The child goes on only once the autosave file exists, so the parent's kill comes after
        // the save.
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(AutosavePath(home)); }));
        std::printf("autosaved\n");
        std::fflush(stdout);
        // This wait never ends on its own; the failure below is reached only if the wait times out
        // because the process was not killed.
        WaitUntil([] { return false; }); // until killed
        ADD_FAILURE() << "not killed";
    }
};

// Registers the killed-editor test only in the child, so an ordinary test run never runs it.
[[maybe_unused]] const bool kKilledEditorRegistered = [] {
    if (qEnvironmentVariableIsEmpty(kVictimVariable))
        return false;
    ::testing::RegisterTest("KilledEditor", "EditsAndWaitsToBeKilled", nullptr, nullptr, __FILE__,
                            __LINE__, []() -> ::testing::Test* { return new CKilledEditor; });
    return true;
}();

class AutosaveRestore : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    // Runs the editor in a process of its own and kills it (SIGKILL) once it has autosaved.
    void EditAndKill()
    {
        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kVictimVariable, m_home.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        editor.setProcessEnvironment(environment);
        // The child is this same test program, run with a filter that selects only the
        // killed-editor test.
        editor.start(QCoreApplication::applicationFilePath(),
                     {"--gtest_filter=KilledEditor.EditsAndWaitsToBeKilled"});
        ASSERT_TRUE(editor.waitForStarted(kDeadlineMs));
        QByteArray output;
        const QDeadlineTimer deadline(kDeadlineMs);
        // Reads output until the child reports the save, exits, or the deadline passes, so a child
        // that dies early fails the test without a full wait.
        while (!output.contains("autosaved\n") && !deadline.hasExpired() &&
               editor.state() == QProcess::Running) {
            editor.waitForReadyRead(100);
            output += editor.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("autosaved\n")) << output.toStdString();
        editor.kill(); // SIGKILL: nothing of the program runs after it
        ASSERT_TRUE(editor.waitForFinished(kDeadlineMs));
        // A killed process ends with CrashExit; the autosave file must survive the kill.
        EXPECT_EQ(editor.exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE(QFile::exists(AutosavePath(m_home.path())));
    }

    CMainDialog& Start(bool answer)
    {
        KeepUserFilesIn(m_home);
        MainDialogOptions options;
        options.pAdapterSource = &m_noAdapters;
        m_pDlg = std::make_unique<CMainDialog>(options);
        OperatorPrompts prompts;
        prompts.fnMessageBox = [](QWidget*, const QString&) {};
        // Each question the dialog asks is recorded and answered with the test's fixed answer, so
        // a test can check how many were asked.
        prompts.fnConfirm = [this, answer](QWidget*, const QString& question) {
            m_questions << question;
            return answer;
        };
        m_pDlg->SetPrompts(prompts);
        m_pDlg->show();
        return *m_pDlg;
    }

    QTemporaryDir m_home;
    CNoAdapters m_noAdapters;
    std::unique_ptr<CMainDialog> m_pDlg;
    QStringList m_questions;
};

TEST_F(AutosaveRestore, AfterAKillTheNextStartOffersTheEditsAndYesRestoresThem)
{
    EditAndKill();
    // EditAndKill reports failures with ASSERT, which only leaves that function, so the test must
    // stop here itself.
    if (HasFatalFailure())
        return;
    CMainDialog& dlg = Start(true);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.front().startsWith("Quarvex did not end in order last time."))
        << (m_questions.front()).toStdString();
    EXPECT_EQ(dlg.Definition().m_fV12Angle, 77.0);
    EXPECT_EQ(FindControl<QLineEdit>(&dlg, CMainDialog::IDC_V12_ANGLE)->text(), "77");
    // Restored edits count as unsaved changes, so the window must show itself as modified.
    EXPECT_TRUE(dlg.isWindowModified()) << "restored edits are in no file yet";
    EXPECT_TRUE(dlg.CanUndo());
    // Destroying the dialog is the orderly end, which must remove the autosave file.
    m_pDlg.reset(); // an orderly end
    EXPECT_FALSE(QFile::exists(AutosavePath(m_home.path())));
}

TEST_F(AutosaveRestore, NoDiscardsTheCopyAndAnOrderlyEndLeavesNone)
{
    EditAndKill();
    if (HasFatalFailure())
        return;
    CMainDialog& dlg = Start(false);
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_NE(dlg.Definition().m_fV12Angle, 77.0);
    EXPECT_FALSE(dlg.isWindowModified());
    // Answering no discards the copy at once, so the file is already gone.
    EXPECT_FALSE(QFile::exists(AutosavePath(m_home.path())));
    m_pDlg.reset();
    m_questions.clear();
    Start(true);
    // A second start after the copy was discarded must ask nothing.
    EXPECT_TRUE(m_questions.isEmpty());
}

} // namespace
