// The operation log (its lines, its file and how it is kept from growing), the panel that shows
// it, the status line of a failure, and the recent files; the device operations against the
// virtual generator on a real pseudo-terminal.
#include "app/operation_log.h"
#include "app/operation_log_panel.h"
#include "app/recent_files.h"
#include "files/definition_file.h"
#include "files/export_file.h"
#include "qstring_printer.h"
#include "simulated_main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

namespace {

// Five unanswered attempts of a second each, with room for a loaded machine.
constexpr int kRequestFailedDeadlineMs = 60000;

// A fixed day with 5 s 250 ms at an offset of 3600 s, so the logged time text is predictable:
// At(9, 30) gives the "09:30:05.250+01:00" seen in the first test.
QDateTime At(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 4), QTime(hour, minute, 5, 250), Qt::OffsetFromUTC, 3600);
}

// The port, file and message hold a tab and a newline. Line must escape them so the record stays
// one line, and Fields must give them back unchanged.
TEST(OperationLog, LineHoldsEveryFieldAndReadsBackWhole)
{
    OperationRecord record;
    record.m_time = At(9, 30);
    record.m_strAction = "Write waveforms";
    record.m_strPort = "/dev/pts/7";
    record.m_strPreset = "2";
    record.m_strFile = "C:\\tests\\a\tb.ini";
    record.m_outcome = {OutcomeKind::valuesRefused, "These values cannot be sent:\nV12 angle 9999"};

    const QString line = COperationLog::Line(record);
    EXPECT_FALSE(line.contains(u'\n'));
    // Tabs part the fields, so one tab fewer than kFieldCount shows the tab inside the file name
    // was escaped rather than written raw.
    EXPECT_EQ(line.count(u'\t'), COperationLog::kFieldCount - 1);
    // Eight fields come back, with valuesRefused written as "values refused" and the write's
    // verified column "no".
    EXPECT_EQ(COperationLog::Fields(line),
              (QStringList{"2026-03-04T09:30:05.250+01:00", "Write waveforms", "/dev/pts/7", "2",
                           "C:\\tests\\a\tb.ini", "values refused", "no",
                           "These values cannot be sent:\nV12 angle 9999"}));
}

// Each case gives the verified and message columns for one action and outcome. "yes" appears for a
// verified write, "no" for other writes and Import, and an empty field for Trigger and Select
// preset. The message shows only for the failing outcomes here, even though every record carries
// "the text".
TEST(OperationLog, VerifiedAndMessageFollowTheOutcome)
{
    const struct
    {
        const char* action;
        OutcomeKind kind;
        const char* verified;
        const char* message;
    } cases[] = {
        {"Write waveforms", OutcomeKind::verified, "yes", ""},
        {"Write waveforms", OutcomeKind::done, "no", ""},
        {"Write waveforms", OutcomeKind::readBackDiffers, "no", "the text"},
        {"Import", OutcomeKind::done, "no", ""},
        {"Trigger", OutcomeKind::done, "", ""},
        {"Select preset", OutcomeKind::requestFailed, "", "the text"},
    };
    for (const auto& c : cases) {
        OperationRecord record;
        record.m_time = At(1, 2);
        record.m_strAction = c.action;
        record.m_outcome = {c.kind, "the text"};
        // A round trip through Line and Fields. Field 6 is verified and 7 the message, and a
        // failure names the action and the outcome text it got.
        const QStringList fields = COperationLog::Fields(COperationLog::Line(record));
        ASSERT_EQ(fields.size(), COperationLog::kFieldCount);
        EXPECT_EQ(fields[6], c.verified) << c.action << " " << fields[5].toStdString();
        EXPECT_EQ(fields[7], c.message) << c.action << " " << fields[5].toStdString();
    }
}

TEST(OperationLog, AFullFileIsRenamedSoTheLogStaysBounded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folders in this path do not exist yet, so the first Append succeeding shows they are
    // made on demand.
    COperationLog log(dir.filePath("state/quarvex/operations.log"));
    OperationRecord record;
    record.m_time = At(10, 0);
    record.m_strAction = "Trigger";
    ASSERT_TRUE(log.Append(record)) << log.LastError().toStdString();
    ASSERT_TRUE(log.Append(record));
    // Tail(n) returns at most n lines, even when the file holds more.
    EXPECT_EQ(log.Tail(10).size(), 2);
    EXPECT_EQ(log.Tail(1).size(), 1);

    {
        // Pads the file past kRotateBytes by hand, so the next Append finds it full without
        // writing thousands of records.
        QFile file(log.Path());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(COperationLog::kRotateBytes, 'x'));
    }
    record.m_strAction = "Set frequency";
    // The full file goes to ".1" and a new one starts. So Tail sees only this line, and ".1" is
    // larger than kRotateBytes because it holds the padding plus the two earlier lines.
    ASSERT_TRUE(log.Append(record));
    const QStringList lines = log.Tail(10);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(COperationLog::Fields(lines[0])[1], "Set frequency");
    EXPECT_GT(QFileInfo(log.Path() + ".1").size(), COperationLog::kRotateBytes);

    // The next rotation replaces the older file: never more than two.
    {
        // The second padding makes the current file full again; its rotation overwrites ".1" with
        // the file that held "Set frequency".
        QFile file(log.Path());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(COperationLog::kRotateBytes, 'y'));
    }
    ASSERT_TRUE(log.Append(record));
    QFile older(log.Path() + ".1");
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_TRUE(older.readAll().contains("Set frequency"));
    EXPECT_FALSE(QFile::exists(log.Path() + ".2"));
}

// The panel shows the end of the file, read from its end: whole lines only, however long.
TEST(OperationLog, TailGivesTheLastWholeLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    COperationLog log(dir.filePath("operations.log"));
    OperationRecord record;
    record.m_time = At(11, 0);
    record.m_strAction = "Write waveforms";
    // Forty records; those with i divisible by 5 (0, 5, ... 35) carry a 5000-character message, so
    // reading back from the end must cross lines much longer than usual.
    for (int i = 0; i < 40; ++i) {
        // Every fifth message far longer than a usual line.
        const int length = i % 5 == 0 ? 5000 : 10;
        record.m_outcome = {OutcomeKind::valuesRefused,
                            std::to_string(i) + ":" +
                                std::string(static_cast<std::size_t>(length), 'm')};
        ASSERT_TRUE(log.Append(record));
    }
    // 100 asks for more lines than exist, so all 40 must come back.
    for (const int wanted : {1, 3, 7, 40, 100}) {
        const QStringList lines = log.Tail(wanted);
        ASSERT_EQ(lines.size(), std::min(wanted, 40)) << wanted;
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList fields = COperationLog::Fields(lines[i]);
            ASSERT_EQ(fields.size(), COperationLog::kFieldCount) << wanted << " line " << i;
            // Of n lines returned, line i is record 40 - n + i. For example, Tail(3) gives records
            // 37, 38 and 39, oldest first.
            EXPECT_TRUE(fields[7].startsWith(QString::number(40 - lines.size() + i) + ":"))
                << wanted << " line " << i;
        }
    }
}

TEST(OperationLog, AFileThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file named "plain" takes the place of the log's folder, so the folder cannot be made
    // and Append must fail with a reason in LastError.
    QFile blocker(dir.filePath("plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    COperationLog log(dir.filePath("plain/operations.log")); // a file where the folder should be
    OperationRecord record;
    record.m_time = At(10, 0);
    EXPECT_FALSE(log.Append(record));
    EXPECT_FALSE(log.LastError().isEmpty());
}

TEST(OperationLog, DefaultPathIsUnderTheStateFolder)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // With XDG_STATE_HOME set, the log sits under it in organization and application folders. When
    // it is unset, the home .local/state folder is used. The variable is put back afterwards so
    // later tests see the same environment.
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/tmp/somewhere/state");
    EXPECT_EQ(COperationLog::DefaultPath(),
              "/tmp/somewhere/state/Tamberlin/quarvex/operations.log");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(COperationLog::DefaultPath(),
              QDir::homePath() + "/.local/state/Tamberlin/quarvex/operations.log");
    if (!before.isEmpty())
        qputenv("XDG_STATE_HOME", before);
#else
    GTEST_SKIP() << "the XDG state folder is for Linux and other XDG systems";
#endif
}

// Runs the main dialog against the simulated generator with every operator prompt replaced by a
// lambda. Messages and questions are recorded and the set answers returned, so no real dialog
// opens.
class OperationLogDialogTest : public SimulatedMainDialogTest
{
protected:
    CMainDialog& Open(bool withGenerator)
    {
        CMainDialog& dlg = Make(withGenerator);
        OperatorPrompts prompts;
        prompts.fnMessageBox = [this](QWidget*, const QString& text) { m_messages << text; };
        prompts.fnSaveFile = [this](QWidget*, const FileDialogRequest&) { return m_strFileAnswer; };
        prompts.fnOpenFile = prompts.fnSaveFile;
        prompts.fnConfirm = [this](QWidget*, const QString& question) {
            m_questions << question;
            return m_bConfirmAnswer;
        };
        prompts.fnCalibrationDialog = [this](QWidget*, CalibrationTable&) {
            return m_bCalibrationOk;
        };
        dlg.SetPrompts(prompts);
        dlg.show();
        // Only a dialog on a generator has a start-up read to wait for.
        if (withGenerator) {
            EXPECT_TRUE(WaitIdle());
        }
        return dlg;
    }

    // The fields of the log file's last line.
    QStringList LastLogged() const
    {
        // Reads the log file anew on each call, so it reflects what the dialog appended since. It
        // returns an empty list when the file has no lines.
        const QStringList lines = COperationLog(COperationLog::DefaultPath()).Tail(1);
        return lines.isEmpty() ? QStringList() : COperationLog::Fields(lines.last());
    }

    QStringList PanelRow(int row) const
    {
        const QTableWidget* table = m_pDlg->OperationLogPanel()->Table();
        QStringList cells;
        // A missing cell counts as an empty string, so a row compares column by column with what
        // Fields returns.
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return cells;
    }

    QString Port() const { return QString::fromStdString(m_server.SlavePath()); }

    QStringList m_questions;
    bool m_bConfirmAnswer = false;
    bool m_bCalibrationOk = false; // the calibration dialog's answer
    QString m_strFileAnswer;
};

// Fields: time, action, port, preset, file, outcome, verified, message.
TEST_F(OperationLogDialogTest, EveryWriteIsLoggedWithPortPresetFileAndVerification)
{
    Open(true);
    // The start-up read is the first line and names the generator's port.
    EXPECT_EQ(LastLogged().mid(1, 2), (QStringList{"Start-up read", Port()}));
    EXPECT_EQ(LastLogged().value(5), "done");

    m_strFileAnswer = m_home.filePath("three phase.ini");
    Click(CMainDialog::IDC_SAVE);
    // Save touches no device, so its port and preset are empty. The file is written with native
    // separators and the verified field is empty.
    EXPECT_EQ(LastLogged().mid(1, 6),
              (QStringList{"Save", "", "", QDir::toNativeSeparators(m_strFileAnswer), "done", ""}));

    Click(1018); // preset 2
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(LastLogged().mid(1, 3), (QStringList{"Select preset", Port(), "2"}));
    // Clearing the generator's log first means a non-empty log afterwards shows the write reached
    // the device.
    m_generator.ClearLog();
    Click(CMainDialog::IDC_WRITE_WAVEFORMS);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(m_generator.DescribeLog().empty());
    EXPECT_EQ(LastLogged().mid(1, 7),
              (QStringList{"Write waveforms", Port(), "2",
                           QDir::toNativeSeparators(m_strFileAnswer), "done", "no", ""}));
    // The time field must parse as ISO with milliseconds and lie within 600 s of now.
    const QDateTime logged = QDateTime::fromString(LastLogged().value(0), Qt::ISODateWithMs);
    EXPECT_TRUE(logged.isValid()) << LastLogged().value(0).toStdString();
    EXPECT_LE(std::abs(logged.secsTo(QDateTime::currentDateTime())), 600);

    // Turning on verify-after-write changes the write's outcome to "verified" and its verified
    // field to "yes".
    Click(CMainDialog::IDC_VERIFY_AFTER_WRITE);
    Click(CMainDialog::IDC_WRITE_WAVEFORMS);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(LastLogged().mid(1, 7),
              (QStringList{"Write waveforms", Port(), "2",
                           QDir::toNativeSeparators(m_strFileAnswer), "verified", "yes", ""}));

    // The panel shows the same lines, newest last; a new window reads them from the file.
    const QTableWidget* table = m_pDlg->OperationLogPanel()->Table();
    ASSERT_GE(table->rowCount(), 4);
    EXPECT_EQ(PanelRow(table->rowCount() - 1), LastLogged());
    const int rows = table->rowCount();
    // The dialog is destroyed and a new one opened offline. Equal row counts show the panel fills
    // itself from the log file, not from the previous window.
    m_pDlg.reset();
    Open(false);
    EXPECT_EQ(m_pDlg->OperationLogPanel()->Table()->rowCount(), rows);
    EXPECT_EQ(PanelRow(rows - 1).mid(1, 6),
              (QStringList{"Write waveforms", Port(), "2",
                           QDir::toNativeSeparators(m_strFileAnswer), "verified", "yes"}));
}

TEST_F(OperationLogDialogTest, ARefusedRequestNamesThePortOnTheStatusLineAndInTheLog)
{
    Open(true);
    Click(1018); // preset 2
    ASSERT_TRUE(WaitIdle());
    FaultPlan plan;
    // Every request is answered with exception code 2.
    plan.m_exception.m_nEvery = 1;
    plan.m_byExceptionCode = 2;
    m_generator.SetFaults(plan);
    m_generator.ClearLog();

    Click(CMainDialog::IDC_TRIGGER);
    ASSERT_TRUE(WaitIdle());
    // A single request in the generator's log shows the refusal ended the operation at once, with
    // no resend.
    EXPECT_EQ(m_generator.DescribeLog().size(), 1u) << "nothing sent after the refusal";
    const QString status = m_pDlg->Status();
    // The status line gives the exception code, its meaning and the port.
    EXPECT_EQ(status, "Exception reply 2 (illegal data address) on " + Port() +
                          ": the generator refused the request");
    EXPECT_EQ(LastLogged().mid(1, 3), (QStringList{"Trigger", Port(), "2"}));
    EXPECT_EQ(LastLogged().value(5), "refused");
    // The logged message is the exact status-line text.
    EXPECT_EQ(LastLogged().value(7), status);
}

TEST_F(OperationLogDialogTest, AnUnansweredRequestSaysNoReplyCameFromThePort)
{
    Open(true);
    FaultPlan plan;
    // Every reply is dropped, so each request times out.
    plan.m_dropReply.m_nEvery = 1;
    m_generator.SetFaults(plan);
    m_generator.ClearLog();

    Click(CMainDialog::IDC_SET);
    // Five unanswered attempts need the longer deadline.
    ASSERT_TRUE(WaitIdle(kRequestFailedDeadlineMs));
    EXPECT_EQ(m_generator.DescribeLog().size(), 5u) << "the first send and four resends";
    EXPECT_EQ(m_pDlg->Status(),
              "Request failed on " + Port() + ": no reply from the generator after 5 attempts");
    EXPECT_EQ(LastLogged().mid(1, 2), (QStringList{"Set frequency", Port()}));
    EXPECT_EQ(LastLogged().value(5), "request failed");
    EXPECT_EQ(LastLogged().value(7), m_pDlg->Status());
}

// Save by Ctrl+S, and a file Load refuses, are lines too: the refusal with its message.
TEST_F(OperationLogDialogTest, SavesAndRefusedLoadsAreLogged)
{
    Open(false);
    m_strFileAnswer = m_home.filePath("kept.ini");
    Click(CMainDialog::IDC_SAVE);
    Edit(CMainDialog::IDC_V12_ANGLE)->setText("110");
    // Ctrl+S reaches the dialog only while its window is active.
    QApplication::setActiveWindow(m_pDlg.get());
    m_strFileAnswer.clear(); // Ctrl+S asks nothing once the definition has its file
    QTest::keyClick(m_pDlg.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(m_pDlg->IsDefinitionModified());
    EXPECT_EQ(LastLogged().mid(1, 5),
              (QStringList{"Save", "", "", QDir::toNativeSeparators(m_home.filePath("kept.ini")),
                           "done"}));
    // Exactly two lines, both saves, because a dialog without a generator logs no start-up read.
    EXPECT_EQ(COperationLog(COperationLog::DefaultPath()).Tail(10).size(), 2);

    std::u16string text;
    for (int preset = 1; preset <= 2; ++preset)
        AppendExportSection(text, preset, WaveformDefinition());
    // A UTF-16 little-endian file with its byte-order mark, holding two preset export sections.
    std::vector<std::uint8_t> bytes{0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    QFile file(m_home.filePath("two.inx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    m_strFileAnswer = file.fileName();
    Click(CMainDialog::IDC_LOAD);
    // Load refuses the file with one message box.
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(
        LastLogged().mid(1, 6),
        (QStringList{"Load", "", "", QDir::toNativeSeparators(file.fileName()), "file error", ""}));
    EXPECT_EQ(LastLogged().value(7), m_messages[0]);
}

// The calibration read that opens the dialog and the write its OK starts are two lines.
TEST_F(OperationLogDialogTest, CalibrationReadAndWriteAreLoggedEach)
{
    Open(true);
    // Counting rows beforehand makes the check independent of how many lines the start-up left.
    const int before = m_pDlg->OperationLogPanel()->Table()->rowCount();
    m_bCalibrationOk = true;
    Click(CMainDialog::IDC_CALIBRATE);
    ASSERT_TRUE(WaitIdle());
    const QTableWidget* table = m_pDlg->OperationLogPanel()->Table();
    // Two new rows: the read that fills the calibration dialog, then the write its OK starts.
    ASSERT_EQ(table->rowCount(), before + 2);
    EXPECT_EQ(PanelRow(before).mid(1, 2), (QStringList{"Read calibration", Port()}));
    EXPECT_EQ(PanelRow(before).value(5), "done");
    EXPECT_EQ(PanelRow(before + 1).mid(1, 2), (QStringList{"Write calibration", Port()}));
    EXPECT_EQ(PanelRow(before + 1).value(5), "done");
}

TEST_F(OperationLogDialogTest, ThePanelIsHiddenUntilCtrlLOrItsButton)
{
    Open(false);
    QWidget* panel = m_pDlg->OperationLogPanel();
    EXPECT_TRUE(panel->isHidden());
    auto* button = FindControl<QPushButton>(m_pDlg.get(), CMainDialog::IDC_OPERATION_LOG);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->text().contains(u'&')) << "a mnemonic";
    EXPECT_TRUE(button->isVisible());

    QApplication::setActiveWindow(m_pDlg.get());
    // Ctrl+L is sent to an edit field, so the shortcut must work while focus is inside the form.
    QTest::keyClick(Edit(CMainDialog::IDC_V12_ANGLE), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(button->isChecked());
    QTest::keyClick(Edit(CMainDialog::IDC_V12_ANGLE), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(panel->isHidden());
    button->click();
    EXPECT_TRUE(panel->isVisible());
    // The panel sits between the window's body and the status line, which stays in view.
    const QWidget* status = FindControl<QWidget>(m_pDlg.get(), CMainDialog::IDC_STATUS);
    // The panel's top lies above the status control, in the dialog's coordinates.
    EXPECT_LT(panel->mapTo(m_pDlg.get(), QPoint(0, 0)).y(),
              status->mapTo(m_pDlg.get(), QPoint(0, 0)).y());
    button->click();
    EXPECT_TRUE(panel->isHidden());
}

QStringList MenuFiles(QMenu* menu)
{
    // Emitting aboutToShow lets whatever fills the menu run before its actions are read. Only
    // actions carrying data are counted as files, which leaves out other entries.
    emit menu->aboutToShow();
    QStringList files;
    for (const QAction* action : menu->actions())
        if (action->data().isValid())
            files << action->data().toString();
    return files;
}

TEST_F(OperationLogDialogTest, RecentFilesFollowLoadAndSaveAndOfferToDropAMissingOne)
{
    Open(false);
    QMenu* menu = m_pDlg->RecentFilesMenu();
    EXPECT_TRUE(MenuFiles(menu).isEmpty());

    const QString first = m_home.filePath("first.ini");
    const QString second = m_home.filePath("second.ini");
    m_strFileAnswer = first;
    Click(CMainDialog::IDC_SAVE);
    Edit(CMainDialog::IDC_V12_ANGLE)->setText("100");
    m_strFileAnswer = second;
    Click(CMainDialog::IDC_SAVE);
    // The newest save comes first.
    EXPECT_EQ(MenuFiles(menu), (QStringList{second, first}));

    // Choosing one loads it as Load does, and it goes to the top.
    m_strFileAnswer.clear();
    // The second entry is the first file. Choosing it loads that file and moves it to the top.
    menu->actions()[1]->trigger();
    EXPECT_EQ(m_pDlg->DefinitionFile(), first);
    // 120 is the angle first.ini was saved with, before the edit to 100.
    EXPECT_EQ(m_pDlg->Definition().m_fV12Angle, 120);
    EXPECT_EQ(MenuFiles(menu), (QStringList{first, second}));
    EXPECT_EQ(LastLogged().mid(1, 5),
              (QStringList{"Load", "", "", QDir::toNativeSeparators(first), "done"}));

    // At most eight, the newest first; the same file once.
    for (int i = 0; i < 9; ++i)
        CRecentFiles().Add(m_home.filePath(QString("n%1.ini").arg(i)));
    // Each temporary CRecentFiles changes a list the menu later shows, so the list outlives the
    // object. Adding n5 again moves it to the top without a second copy, and the oldest entries
    // fall off at kMaxFiles.
    CRecentFiles().Add(m_home.filePath("n5.ini"));
    const QStringList files = MenuFiles(menu);
    EXPECT_EQ(files.size(), CRecentFiles::kMaxFiles);
    EXPECT_EQ(files.value(0), m_home.filePath("n5.ini"));
    EXPECT_EQ(files.value(1), m_home.filePath("n8.ini"));
    EXPECT_EQ(files.count(m_home.filePath("n5.ini")), 1);

    // A file that is gone is not loaded: the operator is asked whether to drop it.
    const QString gone = m_home.filePath("n8.ini");
    // A "no" keeps the entry in the list and leaves the current definition file as it was.
    m_bConfirmAnswer = false;
    m_pDlg->OpenRecentFile(gone);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions[0].contains(gone)) << m_questions[0].toStdString();
    EXPECT_TRUE(m_questions[0].contains("no longer there"));
    EXPECT_TRUE(MenuFiles(menu).contains(gone));
    EXPECT_EQ(m_pDlg->DefinitionFile(), first);
    m_bConfirmAnswer = true;
    // A "yes" removes the entry, leaving one fewer than kMaxFiles.
    m_pDlg->OpenRecentFile(gone);
    EXPECT_FALSE(MenuFiles(menu).contains(gone));
    EXPECT_EQ(MenuFiles(menu).size(), CRecentFiles::kMaxFiles - 1);
}

} // namespace
