/*
 * Drives the launcher dialog CSetupDlg through a recording platform that answers OS version and
 * free space from its members and logs each program start and message instead of acting on it.
 * Each test writes menu files into a temporary folder that is the current directory, builds and
 * starts the dialog, then works it through child widgets found by numeric object names, by clicks,
 * keys or direct row changes. The tests cover the start and its menu requirement, selecting
 * languages and options, the version and free-space checks before Run, how a path splits into
 * folder, file and arguments, further menus left by Exit, Escape or close, and improper menus.
 */
#include "setup/setup_dlg.h"
#include "setup/setup_platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <functional>
#include <limits>
#include <memory>
#include <optional>

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Lets gtest print a QStringList in a failed comparison, each text quoted.
void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (const QString& text : texts)
        *os << '"' << text.toStdString() << "\" ";
    *os << '}';
}

namespace {

// Answers the launcher's queries from its members and records what it would
// have started or shown.
class RecordingPlatform : public CSetupPlatform
{
public:
    // One recorded start: the three ShellOpen arguments and the current directory at the moment of
    // the call, which shows whether the dialog moved into the program's folder for it.
    struct Started
    {
        QString strFile;
        QString strArguments;
        QString strDirectory;
        QString strCurrentDuringStart;
    };

    std::optional<std::int32_t> OsVersion() override { return m_nOsVersion; }
    std::optional<std::int64_t> FreeSystemDriveBytes() override { return m_nFreeBytes; }
    void ShellOpen(const QString& strFile, const QString& strArguments,
                   const QString& strDirectory) override
    {
        // The current directory is taken during the call, because the tests expect it to be back
        // where it was once Run ends.
        m_arStarted.push_back({strFile, strArguments, strDirectory, QDir::currentPath()});
    }
    void ShowMessage(QWidget*, const QString& strText) override { m_messages << strText; }

    std::optional<std::int32_t> m_nOsVersion = 1000; // nothing: not Windows
    // 1 shifted left by 40 bits is 1 TiB, so no free-space check fails unless a test lowers it.
    std::optional<std::int64_t> m_nFreeBytes = std::int64_t{1} << 40;
    std::vector<Started> m_arStarted;
    QStringList m_messages;
};

// The message the tests expect whenever a menu lacks its languages or one of a language's texts.
const QString kImproper = QStringLiteral("Encountered an improper argument.");

// Menu file bytes from lines, with CR LF line ends.
QByteArray Menu(std::initializer_list<const char*> lines)
{
    QByteArray bytes;
    for (const char* line : lines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

// Three languages with all five texts each; English has two options, the first with its own Run
// caption and a \n escape in its description, Deutsch has one and Nederlands none.
const QByteArray kThreeLanguages = Menu({
    "[Languages]",
    "Language=English",
    "Language=Deutsch",
    "Language=Nederlands",
    "ProcedureText=Pick an option",
    "ProcedureText=Option waehlen",
    "ProcedureText=Kies een optie",
    "OptionsText=Options",
    "OptionsText=Optionen",
    "OptionsText=Opties",
    "DescText=Description",
    "DescText=Beschreibung",
    "DescText=Beschrijving",
    "RunButtonText=Run",
    "RunButtonText=Starten",
    "RunButtonText=Uitvoeren",
    "ExitButtonText=Exit",
    "ExitButtonText=Beenden",
    "ExitButtonText=Afsluiten",
    "[Applications]",
    "Language=English",
    "AppName=Driver",
    "AppDesc=Installs the driver.\\nNeeds a restart.",
    "AppPath=driver\\setup.sh /quiet",
    "RunButtonText=Install",
    "Language=English",
    "AppName=Manual",
    "AppDesc=The manual.",
    "AppPath=manual.txt",
    "Language=Deutsch",
    "AppName=Handbuch",
    "AppPath=handbuch.txt",
});

// One language with full texts and options of it: each "AppName=" line starts an
// option of that language.
QByteArray OneLanguage(std::initializer_list<const char*> optionLines)
{
    QByteArray bytes = Menu({"[Languages]", "Language=English", "ProcedureText=Pick",
                             "OptionsText=Options", "DescText=Description", "RunButtonText=Run",
                             "ExitButtonText=Exit", "[Applications]"});
    // The Language line goes before each AppName line so the option belongs to English; every
    // other line stays with the option above it.
    for (const char* line : optionLines) {
        if (QByteArray(line).startsWith("AppName="))
            bytes += "Language=English\r\n";
        bytes += QByteArray(line) + "\r\n";
    }
    return bytes;
}

// Entry texts of a list in row order.
QStringList Texts(const QListWidget* pList)
{
    QStringList texts;
    for (int i = 0; i < pList->count(); ++i)
        texts << pList->item(i)->text();
    return texts;
}

// Row of the first selected entry, or -1 when nothing is selected.
int SelectedRow(const QListWidget* pList)
{
    const QList<QListWidgetItem*> items = pList->selectedItems();
    return items.isEmpty() ? -1 : pList->row(items.first());
}

// Each test runs in a fresh temporary folder made the current directory, because the dialog looks
// for Setup.ini and relative menu paths there; TearDown restores the previous directory.
class SetupDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_strPrevious = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    void TearDown() override { QDir::setCurrent(m_strPrevious); }

    // Writes a file below the temporary folder, creating its folders; a failed open ends only this
    // helper through the ASSERT, not the whole test.
    void Write(const QString& strRelative, const QByteArray& bytes)
    {
        const QString strPath = m_dir.filePath(strRelative);
        QDir().mkpath(QFileInfo(strPath).path());
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The dialog after its start, shown on the offscreen screen.
    CSetupDlg& StartDialog()
    {
        // Any earlier dialog is replaced, so each loop pass starts afresh; Start runs before show,
        // so the start's checks and menu read happen before the window appears.
        m_pDlg = std::make_unique<CSetupDlg>(m_platform);
        m_pDlg->Start();
        m_pDlg->show();
        return *m_pDlg;
    }

    // The started dialog as the active window, so that keys go where the focus is.
    CSetupDlg& StartActiveDialog()
    {
        CSetupDlg& dlg = StartDialog();
        // Activation is requested and awaited because key clicks go to QApplication::focusWidget,
        // which only tracks the active window.
        QApplication::setActiveWindow(&dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        return dlg;
    }

    // Presses a key where the focus is, as the keyboard would.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // No focus widget means the window was not activated; the ASSERT ends only this helper.
        QWidget* pFocus = QApplication::focusWidget();
        ASSERT_NE(pFocus, nullptr);
        QTest::keyClick(pFocus, key, modifiers);
    }

    // Child controls carry their numeric ids as object names; an id with no such child yields
    // null.
    template <typename T> T* Control(int nId) const
    {
        return m_pDlg->findChild<T*>(QString::number(nId));
    }
    // Ids: 1007 the language list, 1000 the option list, 1 Run, 2 Exit, 1001 the description, and
    // 1004 to 1006 the procedure, options and description labels, as the tests below pair them
    // with their texts.
    QListWidget* Languages() const { return Control<QListWidget>(1007); }
    QListWidget* Options() const { return Control<QListWidget>(1000); }
    QPushButton* RunButton() const { return Control<QPushButton>(1); }
    QPushButton* ExitButton() const { return Control<QPushButton>(2); }
    QString Description() const { return Control<QPlainTextEdit>(1001)->toPlainText(); }
    QString Label(int nId) const { return Control<QLabel>(nId)->text(); }

    QTemporaryDir m_dir;
    QString m_strPrevious;
    RecordingPlatform m_platform;
    // Declared last, so the dialog is destroyed before the platform and the folder it uses.
    std::unique_ptr<CSetupDlg> m_pDlg;
};

TEST_F(SetupDlgTest, StartShowsTheFirstOptionOfTheFirstLanguage)
{
    Write("Setup.ini", kThreeLanguages);
    CSetupDlg& dlg = StartDialog();
    EXPECT_EQ(dlg.objectName(), "102");
    EXPECT_EQ(dlg.windowTitle(), "Setup");
    EXPECT_EQ(Texts(Languages()), QStringList({"English", "Deutsch", "Nederlands"}));
    EXPECT_EQ(SelectedRow(Languages()), 0);
    EXPECT_EQ(Texts(Options()), QStringList({"Driver", "Manual"}));
    EXPECT_EQ(SelectedRow(Options()), 0);
    // The \n escape in AppDesc becomes a line break in the box.
    EXPECT_EQ(Description(), "Installs the driver.\nNeeds a restart.");
    EXPECT_TRUE(RunButton()->isEnabled());
    // The option's own RunButtonText replaces the language's caption.
    EXPECT_EQ(RunButton()->text(), "Install");
    EXPECT_EQ(ExitButton()->text(), "Exit");
    EXPECT_EQ(Label(1004), "Pick an option");
    EXPECT_EQ(Label(1005), "Options");
    EXPECT_EQ(Label(1006), "Description");
    EXPECT_TRUE(m_platform.m_messages.isEmpty());

    Options()->setCurrentRow(1); // an option without a caption of its own
    EXPECT_EQ(Description(), "The manual.");
    EXPECT_EQ(RunButton()->text(), "Run");

    Languages()->setCurrentRow(2); // a language without options
    EXPECT_EQ(Options()->count(), 0);
    EXPECT_EQ(Description(), "");
    EXPECT_FALSE(RunButton()->isEnabled());
    EXPECT_EQ(RunButton()->text(), "Uitvoeren");
    EXPECT_EQ(ExitButton()->text(), "Afsluiten");
    EXPECT_EQ(Label(1004), "Kies een optie");
    EXPECT_EQ(Label(1005), "Opties");
    EXPECT_EQ(Label(1006), "Beschrijving");
    // Run with no option starts nothing.
    RunButton()->click();
    EXPECT_TRUE(m_platform.m_arStarted.empty());

    // Switching language refills the options and selects the first one again.
    Languages()->setCurrentRow(1);
    EXPECT_EQ(Texts(Options()), QStringList({"Handbuch"}));
    EXPECT_EQ(SelectedRow(Options()), 0);
    EXPECT_TRUE(RunButton()->isEnabled());
    EXPECT_EQ(RunButton()->text(), "Starten");
    EXPECT_TRUE(m_platform.m_messages.isEmpty());
}

TEST_F(SetupDlgTest, WithoutSetupIniTheDialogStaysEmptyAndExitCloses)
{
    // 599 fails the start check; with no menu there is no MinOsMsg, so the message shown is empty.
    m_platform.m_nOsVersion = 599;
    CSetupDlg& dlg = StartDialog();
    EXPECT_EQ(m_platform.m_messages, QStringList({""})); // the initial requirement, 600
    EXPECT_EQ(Languages()->count(), 0);
    EXPECT_EQ(Options()->count(), 0);
    EXPECT_EQ(RunButton()->text(), "Run");
    EXPECT_EQ(ExitButton()->text(), "Exit");
    EXPECT_EQ(Label(1004), "");
    EXPECT_EQ(Label(1005), "");
    EXPECT_EQ(Label(1006), "");
    // The window says why it is empty.
    EXPECT_EQ(Description(),
              "No menu file Setup.ini was found in " +
                  QDir::toNativeSeparators(QDir::currentPath()) +
                  ". Start the launcher in the folder of the distribution medium, where "
                  "Setup.ini is.");
    // The message wraps in its box rather than run out of it as one cut line.
    auto* description = Control<QPlainTextEdit>(1001);
    const QTextLayout* layout = description->document()->firstBlock().layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_GT(layout->lineCount(), 1);
    for (int line = 0; line < layout->lineCount(); ++line)
        EXPECT_LE(layout->lineAt(line).naturalTextWidth(), description->viewport()->width());
    // Run says why nothing starts.
    RunButton()->click();
    EXPECT_TRUE(m_platform.m_arStarted.empty());
    // The start message and the Run message, which repeats the description text.
    ASSERT_EQ(m_platform.m_messages.size(), 2);
    EXPECT_EQ(m_platform.m_messages.back(), Description());
    ExitButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    // Exit at the only level rejects and hides the dialog.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(SetupDlgTest, StartChecksTheMenuRequirement)
{
    // Without MinOsVal the starting requirement applies, so 599 fails in the third case; an empty
    // MinOsVal reads as 0; a version of nullopt, no Windows, passes every requirement.
    const struct
    {
        QByteArray osSection;
        std::optional<std::int32_t> nOsVersion;
        QStringList messages;
    } cases[] = {
        {Menu({"[OS]", "MinOsVal=601", "MinOsMsg=Needs 6.1"}), 600, {"Needs 6.1"}},
        {Menu({"[OS]", "MinOsVal=601", "MinOsMsg=Needs 6.1"}), 601, {}},
        {Menu({"[OS]", "MinOsMsg=Needs Vista"}), 599, {"Needs Vista"}},
        {Menu({"[OS]", "MinOsVal=0"}), 0, {}},
        {Menu({"[OS]", "MinOsVal=", "MinOsMsg=Never"}), 100, {}}, // empty reads as 0
        {Menu({"[OS]", "MinOsVal=601", "MinOsMsg=Windows only"}), std::nullopt, {}},
        {Menu({"[OS]", "MinOsMsg=Windows only"}), std::nullopt, {}},
    };
    // Each case puts an [OS] section before a one-option menu; the options must be filled whatever
    // the check says, since a failed check only shows its message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.osSection.toStdString() + " on " +
                     std::to_string(c.nOsVersion.value_or(-1)));
        Write("Setup.ini", c.osSection + OneLanguage({"AppName=A"}));
        // A fresh platform each pass, so messages and starts do not pile up across cases.
        m_platform = RecordingPlatform{};
        m_platform.m_nOsVersion = c.nOsVersion;
        StartDialog();
        EXPECT_EQ(m_platform.m_messages, c.messages);
        EXPECT_EQ(Texts(Options()), QStringList({"A"}));
    }
}

TEST_F(SetupDlgTest, RunChecksVersionAndFreeSpaceFirst)
{
    // 1 MiB; the free-space check compares AppSize megabytes with the free bytes.
    constexpr std::int64_t kMegabyte = 1 << 20;
    constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
    // MsgSize is expanded printf-style with AppSize: %d and %#06x take the size and %% gives %,
    // while a format with %s is shown as written. 100 MB needs exactly 100 MiB: one byte less
    // fails. A negative size or a failed free-space query never blocks. The last case sits one
    // byte below 2147483647 MiB, a need that does not fit 32 bits.
    const struct
    {
        std::int32_t nMinOsVal;
        std::optional<std::int32_t> nOsVersion;
        std::int32_t nAppSize;
        const char* pszMsgSize;
        std::optional<std::int64_t> nFreeBytes;
        const char* pszMessage; // nullptr: the option starts
    } cases[] = {
        {601, 600, 0, "", kMegabyte, "Too old"},
        {601, 601, 0, "", kMegabyte, nullptr},
        {1000, std::nullopt, 0, "", kMegabyte, nullptr}, // not Windows: every version passes
        // Both checks fail: the version is checked first, and Run ends there.
        {601, 600, 100, "Needs %d MB", 0, "Too old"},
        {1000, std::nullopt, 100, "Needs %d MB", 0, "Needs 100 MB"},
        {0, 0, 0, "", 0, nullptr},
        {-5, 0, 0, "", 0, nullptr},
        {0, 700, 100, "Needs %d MB, %%free%% too little", 100 * kMegabyte - 1,
         "Needs 100 MB, %free% too little"},
        {0, 700, 100, "Needs %d MB", 100 * kMegabyte, nullptr},
        {0, 700, 100, "%s needs %d MB", 3 * kMegabyte, "%s needs %d MB"},
        {0, 700, 255, "Needs %#06x MB", 0, "Needs 0x00ff MB"},
        {0, 700, 100, "Needs %d MB", std::nullopt, nullptr}, // the query failed
        {0, 700, -3, "Needs %d MB", 0, nullptr},
        {0, 700, kMaxInt, "Needs %u MB", std::int64_t{1} << 62, nullptr},
        {0, 700, kMaxInt, "Needs %u MB", (std::int64_t{kMaxInt} << 20) - 1, "Needs 2147483647 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nMinOsVal << " " << c.nAppSize << " " << c.pszMsgSize);
        const QByteArray minOsVal = "MinOsVal=" + QByteArray::number(c.nMinOsVal);
        const QByteArray appSize = "AppSize=" + QByteArray::number(c.nAppSize);
        const QByteArray msgSize = QByteArray("MsgSize=") + c.pszMsgSize;
        // The menu-wide MinOsVal=0 lets the start pass, so only the option's own MinOsVal,
        // MinOsMsg, AppSize and MsgSize decide at Run.
        Write("Setup.ini",
              Menu({"[OS]", "MinOsVal=0"}) +
                  OneLanguage({"AppName=A", "AppPath=tool.sh", "MinOsMsg=Too old",
                               minOsVal.constData(), appSize.constData(), msgSize.constData()}));
        m_platform = RecordingPlatform{};
        m_platform.m_nOsVersion = c.nOsVersion;
        m_platform.m_nFreeBytes = c.nFreeBytes;
        StartDialog();
        RunButton()->click();
        if (c.pszMessage == nullptr) {
            EXPECT_TRUE(m_platform.m_messages.isEmpty())
                << m_platform.m_messages.join('|').toStdString();
            ASSERT_EQ(m_platform.m_arStarted.size(), 1u);
            EXPECT_EQ(m_platform.m_arStarted[0].strFile, "tool.sh");
        } else {
            EXPECT_EQ(m_platform.m_messages, QStringList({c.pszMessage}));
            EXPECT_TRUE(m_platform.m_arStarted.empty());
        }
    }
}

TEST_F(SetupDlgTest, RunStartsFromTheFolderOfThePathAndComesBack)
{
    QDir(m_dir.path()).mkpath("tools");
    QDir(m_dir.path()).mkpath("X");
    Write("Setup.ini", OneLanguage({
                           "AppName=Program with arguments",
                           "AppPath=tools\\prog.sh --mode quick b",
                           "AppName=Document here",
                           "AppPath=readme.txt",
                           "AppName=Backslash in the arguments",
                           "AppPath=tools\\run.sh /log=logs\\out.txt",
                           "AppName=Blank in a file name",
                           "AppPath=X\\read me.txt",
                           "AppName=Nothing at all",
                           "AppPath=",
                           "AppName=Only a folder",
                           "AppPath=tools\\",
                       }));
    const QString strHere = QDir::currentPath();
    const QString strTools = strHere + "/tools";
    const QString strX = strHere + "/X";
    // The path splits at its last backslash into folder and rest, and the rest at its first blank
    // into file and arguments, so X\read me.txt gives folder X, file read and arguments me.txt.
    // The current directory moves to the folder only where it exists; readme.txt has no folder, so
    // the directory passed is empty.
    const RecordingPlatform::Started expected[] = {
        {"prog.sh", "--mode quick b", strTools, strTools},
        {"readme.txt", "", "", strHere},
        // There is no folder "tools/run.sh /log=logs": the start happens from here.
        {"out.txt", "", strHere + "/tools/run.sh /log=logs", strHere},
        {"read", "me.txt", strX, strX},
    };
    StartDialog();
    ASSERT_EQ(Options()->count(), 6);
    for (int nRow = 0; nRow < Options()->count(); ++nRow) {
        Options()->setCurrentRow(nRow);
        RunButton()->click();
        // After each Run the current directory is back where it was.
        EXPECT_EQ(QDir::currentPath(), strHere);
    }
    ASSERT_EQ(m_platform.m_arStarted.size(), std::size(expected)); // the last two start nothing
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const RecordingPlatform::Started& started = m_platform.m_arStarted[i];
        EXPECT_EQ(started.strFile, expected[i].strFile) << i;
        EXPECT_EQ(started.strArguments, expected[i].strArguments) << i;
        EXPECT_EQ(started.strDirectory, expected[i].strDirectory) << i;
        EXPECT_EQ(started.strCurrentDuringStart, expected[i].strCurrentDuringStart) << i;
    }
    EXPECT_TRUE(m_platform.m_messages.isEmpty());
}

TEST_F(SetupDlgTest, DoubleClickAndEnterRunTheOption)
{
    Write("Setup.ini", kThreeLanguages);
    StartDialog();
    QListWidget* pOptions = Options();
    const QPoint point = pOptions->visualItemRect(pOptions->item(1)).center();
    // What the system delivers for a double click: press, release, double click, release.
    QTest::mouseClick(pOptions->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    // A single click only selects; nothing starts.
    EXPECT_TRUE(m_platform.m_arStarted.empty());
    QTest::mouseDClick(pOptions->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    // The double click starts the option it landed on.
    QTest::mouseRelease(pOptions->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(SelectedRow(pOptions), 1);
    ASSERT_EQ(m_platform.m_arStarted.size(), 1u);
    EXPECT_EQ(m_platform.m_arStarted[0].strFile, "manual.txt");

    pOptions->setCurrentRow(0);
    // Return in the option list runs the selected option too; the words after the file become its
    // arguments.
    QTest::keyClick(pOptions, Qt::Key_Return);
    ASSERT_EQ(m_platform.m_arStarted.size(), 2u);
    EXPECT_EQ(m_platform.m_arStarted[1].strFile, "setup.sh");
    EXPECT_EQ(m_platform.m_arStarted[1].strArguments, "/quiet");
}

// A point of the list below its last entry.
QPoint BelowLastEntry(const QListWidget* pList)
{
    // 8 pixels below the last entry's bottom edge; the test fails if the list shows no empty space
    // there.
    const QRect last = pList->visualItemRect(pList->item(pList->count() - 1));
    const QPoint point(last.left() + 5, last.bottom() + 8);
    EXPECT_TRUE(pList->viewport()->rect().contains(point)) << "the list has no empty space";
    return point;
}

// Centre of the entry in row nRow, in viewport coordinates as the mouse events need.
QPoint EntryCentre(const QListWidget* pList, int nRow)
{
    return pList->visualItemRect(pList->item(nRow)).center();
}

TEST_F(SetupDlgTest, ClicksOnEmptySpaceOrCtrlClicksKeepTheChoice)
{
    Write("Setup.ini", kThreeLanguages);
    StartActiveDialog();
    QWidget* pLanguages = Languages()->viewport();
    QWidget* pOptions = Options()->viewport();

    // Deutsch is chosen by a real click, so its options hold Handbuch only.
    QTest::mouseClick(pLanguages, Qt::LeftButton, Qt::NoModifier, EntryCentre(Languages(), 1));
    ASSERT_EQ(SelectedRow(Languages()), 1);
    ASSERT_EQ(Texts(Options()), QStringList({"Handbuch"}));

    // Each attempt is a gesture that could deselect: a click on empty space, a Ctrl+click on the
    // selected entry, a press dragged off the entry, and Ctrl+Space. After each one Deutsch and
    // Handbuch must stay selected and Run enabled with its German caption.
    const std::function<void()> attempts[] = {
        [&] {
            QTest::mouseClick(pLanguages, Qt::LeftButton, Qt::NoModifier,
                              BelowLastEntry(Languages()));
        },
        [&] {
            QTest::mouseClick(pLanguages, Qt::LeftButton, Qt::ControlModifier,
                              EntryCentre(Languages(), 1));
        },
        [&] {
            QTest::mouseClick(pOptions, Qt::LeftButton, Qt::NoModifier, BelowLastEntry(Options()));
        },
        [&] {
            QTest::mouseClick(pOptions, Qt::LeftButton, Qt::ControlModifier,
                              EntryCentre(Options(), 0));
        },
        [&] {
            // Pressed on the entry, let go below it.
            QTest::mousePress(pOptions, Qt::LeftButton, Qt::NoModifier, EntryCentre(Options(), 0));
            // The move carries LeftButton as held, so the list sees a drag that starts on the
            // entry.
            QMouseEvent move(QEvent::MouseMove, BelowLastEntry(Options()),
                             pOptions->mapToGlobal(BelowLastEntry(Options())), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pOptions, &move);
            QTest::mouseRelease(pOptions, Qt::LeftButton, Qt::NoModifier,
                                BelowLastEntry(Options()));
        },
        [&] {
            Options()->setFocus();
            Press(Qt::Key_Space, Qt::ControlModifier);
        },
    };
    for (std::size_t i = 0; i < std::size(attempts); ++i) {
        attempts[i]();
        EXPECT_EQ(SelectedRow(Languages()), 1) << i;
        EXPECT_EQ(Texts(Options()), QStringList({"Handbuch"})) << i;
        EXPECT_EQ(SelectedRow(Options()), 0) << i;
        EXPECT_TRUE(RunButton()->isEnabled()) << i;
        EXPECT_EQ(RunButton()->text(), "Starten") << i;
        EXPECT_EQ(Label(1005), "Optionen") << i;
    }
    EXPECT_TRUE(m_platform.m_messages.isEmpty()) << m_platform.m_messages.join('|').toStdString();
    // Run still starts the German option.
    RunButton()->click();
    ASSERT_EQ(m_platform.m_arStarted.size(), 1u);
    EXPECT_EQ(m_platform.m_arStarted[0].strFile, "handbuch.txt");
}

TEST_F(SetupDlgTest, EnterPressesTheFocusedButtonAndRunElsewhere)
{
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(enter == Qt::Key_Return ? "Return" : "Enter");
        Write("Setup.ini", kThreeLanguages);
        m_platform = RecordingPlatform{};
        CSetupDlg& dlg = StartActiveDialog();
        // The language list holds the focus right after the start.
        ASSERT_EQ(QApplication::focusWidget(), Languages());

        // In the description box Enter runs the option and adds no line break.
        Control<QPlainTextEdit>(1001)->setFocus();
        const QString strDescription = Description();
        Press(enter);
        EXPECT_EQ(Description(), strDescription);
        ASSERT_EQ(m_platform.m_arStarted.size(), 1u);
        EXPECT_EQ(m_platform.m_arStarted[0].strFile, "setup.sh");

        // Tab from the language list to Run, Enter: the option runs.
        Languages()->setFocus();
        Press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), RunButton());
        Press(enter);
        EXPECT_EQ(m_platform.m_arStarted.size(), 2u);

        // Tab on to Exit, Enter: the dialog closes and nothing more starts.
        Press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), ExitButton());
        Press(enter);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(m_platform.m_arStarted.size(), 2u);
        EXPECT_TRUE(m_platform.m_messages.isEmpty());
    }
}

// Setup.ini gains two German options: Extras leads to the further menu X/Sub.ini, and Fehlt to a
// menu file that does not exist.
class NestedMenuTest : public SetupDlgTest
{
protected:
    void SetUp() override
    {
        SetupDlgTest::SetUp();
        Write("Setup.ini", kThreeLanguages + Menu({"Language=Deutsch", "AppName=Extras",
                                                   "AppPath=X\\Sub.ini", "Language=Deutsch",
                                                   "AppName=Fehlt", "AppPath=Nowhere\\None.INI"}));
        Write("X/Sub.ini", OneLanguage({"AppName=Tool one", "AppName=Tool two"}));
    }

    // Chooses Deutsch and its option `nRow`, then presses Run.
    void RunGermanOption(int nRow)
    {
        // Row 1 is Deutsch, whose options are Handbuch, Extras and Fehlt in that order.
        Languages()->setCurrentRow(1);
        Options()->setCurrentRow(nRow);
        RunButton()->click();
    }

    // The main menu is back, shown in German, with the given language and option rows selected
    // again.
    void ExpectMainMenuAt(int nLanguage, int nOption)
    {
        EXPECT_TRUE(m_pDlg->isVisible());
        EXPECT_EQ(Texts(Languages()), QStringList({"English", "Deutsch", "Nederlands"}));
        EXPECT_EQ(SelectedRow(Languages()), nLanguage);
        EXPECT_EQ(SelectedRow(Options()), nOption);
        EXPECT_EQ(Options()->count(), 3);
        EXPECT_EQ(RunButton()->text(), "Starten");
    }
};

TEST_F(NestedMenuTest, ExitEscapeAndCloseGoBackWithTheSelections)
{
    CSetupDlg& dlg = StartDialog();
    using GoBack = std::function<void()>;
    // Three ways back from the further menu: the Exit button, Escape and closing the window; each
    // must return to the main menu instead of closing.
    const GoBack ways[] = {
        [&] { ExitButton()->click(); },
        [&] { QTest::keyClick(&dlg, Qt::Key_Escape); },
        [&] { dlg.close(); },
    };
    for (const GoBack& goBack : ways) {
        RunGermanOption(1);
        // The further menu replaces both lists; its one language is English.
        ASSERT_EQ(Texts(Languages()), QStringList({"English"}));
        EXPECT_EQ(Texts(Options()), QStringList({"Tool one", "Tool two"}));
        EXPECT_EQ(SelectedRow(Options()), 0);
        Options()->setCurrentRow(1);
        goBack();
        // Deutsch and Extras are selected again, as they were at Run.
        ExpectMainMenuAt(1, 1);
    }
    EXPECT_TRUE(m_platform.m_arStarted.empty());
    EXPECT_TRUE(m_platform.m_messages.isEmpty());
    // At the top level Escape closes the dialog.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
}

// Only the keyboard: down to the further menu, Enter, then Shift+Tab to Exit and
// Enter goes back one level instead of running the selected option.
TEST_F(NestedMenuTest, EnterOnExitGoesBackWithTheKeyboardAlone)
{
    CSetupDlg& dlg = StartActiveDialog();
    Press(Qt::Key_Down); // Deutsch
    // Three Tabs lead from the language list to the option list.
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Options());
    Press(Qt::Key_Down); // Extras
    // Return runs Extras and opens the further menu.
    Press(Qt::Key_Return);
    ASSERT_EQ(Texts(Options()), QStringList({"Tool one", "Tool two"}));
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), ExitButton());
    Press(Qt::Key_Return);
    ExpectMainMenuAt(1, 1);
    EXPECT_TRUE(m_platform.m_arStarted.empty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(m_platform.m_messages.isEmpty());
}

TEST_F(NestedMenuTest, AMenuFileThatCannotBeOpenedStillAddsALevel)
{
    CSetupDlg& dlg = StartDialog();
    // Fehlt names a missing menu file, so the main menu stays as it was.
    RunGermanOption(2);
    ExpectMainMenuAt(1, 2);
    // The selections are changed here so that Exit is seen to bring back the ones saved at Run,
    // not these.
    Options()->setCurrentRow(0);
    Languages()->setCurrentRow(0);
    ExitButton()->click(); // reopens Setup.ini with the selections of the Run
    ExpectMainMenuAt(1, 2);
    // The second Exit leaves the top level and closes the dialog.
    ExitButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(m_platform.m_messages.isEmpty());
}

TEST_F(SetupDlgTest, AMissingLanguageTextAtStartSkipsTheRestOfTheStart)
{
    // Every language text but ExitButtonText, with one option.
    const QByteArray noExitText =
        Menu({"Language=E", "ProcedureText=Pick", "OptionsText=Options", "DescText=Description",
              "RunButtonText=Go", "[Applications]", "Language=E", "AppName=A"});
    // An option but no language at all.
    const QByteArray noLanguages = Menu({"[Applications]", "AppName=A"});
    for (const QByteArray& menu : {noExitText, noLanguages, QByteArray()}) {
        SCOPED_TRACE(menu.toStdString());
        Write("Setup.ini", menu);
        m_platform = RecordingPlatform{};
        m_platform.m_nOsVersion = 100; // below 600: the skipped check would show ""
        StartDialog();
        // Only the improper-argument message and no version message: the start ends at the gap,
        // before its requirement check.
        EXPECT_EQ(m_platform.m_messages, QStringList({kImproper}));
        EXPECT_TRUE(m_pDlg->isVisible());
        if (menu == noExitText) {
            // What the start did before it met the gap stays.
            EXPECT_EQ(Texts(Options()), QStringList({"A"}));
            EXPECT_EQ(RunButton()->text(), "Go");
            EXPECT_EQ(ExitButton()->text(), "Exit");
        }
    }
}

TEST_F(SetupDlgTest, ALanguageWithoutATextIsReportedAndTheDialogGoesOn)
{
    // Short lacks DescText; both languages have every other text.
    Write("Setup.ini", Menu({"Language=Full", "Language=Short", "ProcedureText=Pick",
                             "ProcedureText=Kies", "OptionsText=Options", "OptionsText=Opties",
                             "DescText=Description", "RunButtonText=Run", "RunButtonText=Go",
                             "ExitButtonText=Exit", "ExitButtonText=Leave", "[Applications]",
                             "Language=Full", "AppName=F", "Language=Short", "AppName=S"}));
    StartDialog();
    // The start with Full reports nothing.
    EXPECT_TRUE(m_platform.m_messages.isEmpty());
    Languages()->setCurrentRow(1);
    EXPECT_EQ(m_platform.m_messages, QStringList({kImproper}));
    EXPECT_EQ(Texts(Options()), QStringList({"S"})); // filled before the gap
    EXPECT_EQ(Label(1006), "Description");           // the step ended before showing texts

    Languages()->setCurrentRow(0);
    // Going back to a full language reports nothing more and restores its options and texts.
    EXPECT_EQ(m_platform.m_messages.size(), 1);
    EXPECT_EQ(Texts(Options()), QStringList({"F"}));
    EXPECT_EQ(SelectedRow(Options()), 0);
    EXPECT_EQ(RunButton()->text(), "Run");
    EXPECT_TRUE(RunButton()->isEnabled());
    EXPECT_TRUE(m_pDlg->isVisible());
}

// The menu's own requirement is checked once, at start: neither a further menu
// that asks for more nor a start that stopped at a missing text brings it back.
TEST_F(SetupDlgTest, TheMenuRequirementIsCheckedOnlyAtStart)
{
    // The further menu demands version 9999, which no case here reaches.
    const QByteArray further =
        Menu({"[OS]", "MinOsVal=9999", "MinOsMsg=Later"}) + OneLanguage({"AppName=Deeper"});
    const QByteArray leadsFurther =
        Menu({"[OS]", "MinOsVal=0"}) + OneLanguage({"AppName=More", "AppPath=Sub\\More.ini"});
    // The same high requirement, but without ExitButtonText, so its start stops before checking
    // it.
    const QByteArray lacksExitText = Menu(
        {"[OS]", "MinOsVal=9999", "MinOsMsg=Later", "[Languages]", "Language=English",
         "ProcedureText=Pick", "OptionsText=Options", "DescText=Description", "RunButtonText=Run",
         "[Applications]", "Language=English", "AppName=More", "AppPath=Sub\\More.ini"});
    for (const QByteArray& setup : {leadsFurther, lacksExitText}) {
        SCOPED_TRACE(setup.toStdString());
        Write("Setup.ini", setup);
        Write("Sub/More.ini", further);
        m_platform = RecordingPlatform{};
        // 700 passes the requirement of 0 and fails 9999, so a message reading Later would show
        // the requirement had been checked.
        m_platform.m_nOsVersion = 700;
        StartDialog();
        // Each read of the menu that lacks a text reports it, and nothing else.
        const QStringList improper =
            setup == lacksExitText ? QStringList({kImproper}) : QStringList();
        EXPECT_EQ(m_platform.m_messages, improper);
        Options()->setCurrentRow(0); // the failed start selected no option
        RunButton()->click();
        // The further menu opens without its requirement being reported.
        EXPECT_EQ(Texts(Options()), QStringList({"Deeper"}));
        EXPECT_EQ(m_platform.m_messages, improper);
        ExitButton()->click();
        EXPECT_EQ(Texts(Options()), QStringList({"More"}));
        // Exit rereads Setup.ini, and that read reports its gap again if it has one.
        EXPECT_EQ(m_platform.m_messages, improper + improper);
    }
}

// Media made on Windows: the menu file and every path in it are found whatever
// their letter case on this file system.
TEST_F(SetupDlgTest, FindsFilesWhateverTheirLetterCase)
{
    // The menu spells every path in lower case, while the files on disk use other cases.
    Write("setup.ini", OneLanguage({"AppName=Check", "AppPath=tools\\check.sh --brief",
                                    "AppName=More", "AppPath=extras\\Extras.ini"}));
    Write("TOOLS/Check.sh", "#!/bin/sh\n");
    Write("Extras/EXTRAS.INI", OneLanguage({"AppName=Notes", "AppPath=extras\\notes.TXT"}));
    Write("Extras/Notes.txt", "notes");
    const QString strHere = QDir::currentPath();
    StartDialog();
    ASSERT_EQ(Texts(Options()), QStringList({"Check", "More"}));
    RunButton()->click();
    ASSERT_EQ(m_platform.m_arStarted.size(), 1u);
    // The file and folder passed to the start carry the on-disk spelling.
    EXPECT_EQ(m_platform.m_arStarted[0].strFile, "Check.sh");
    EXPECT_EQ(m_platform.m_arStarted[0].strArguments, "--brief");
    EXPECT_EQ(m_platform.m_arStarted[0].strDirectory, strHere + "/TOOLS");
    EXPECT_EQ(m_platform.m_arStarted[0].strCurrentDuringStart, strHere + "/TOOLS");

    Options()->setCurrentRow(1);
    RunButton()->click();
    ASSERT_EQ(Texts(Options()), QStringList({"Notes"}));
    RunButton()->click();
    ASSERT_EQ(m_platform.m_arStarted.size(), 2u);
    // The further menu's paths resolve from the same current folder as Setup.ini's, not from the
    // folder of Extras.ini.
    EXPECT_EQ(m_platform.m_arStarted[1].strFile, "Notes.txt");
    EXPECT_EQ(m_platform.m_arStarted[1].strDirectory, strHere + "/Extras");
    ExitButton()->click();
    EXPECT_EQ(Texts(Options()), QStringList({"Check", "More"}));
    // Back in Setup.ini the More option is selected again.
    EXPECT_EQ(SelectedRow(Options()), 1);
    EXPECT_TRUE(m_platform.m_messages.isEmpty());
}

#ifndef Q_OS_WIN
// A further menu that is a FIFO or a device cannot be opened: the dialog goes on
// at once instead of waiting for bytes that never come or never end.
TEST_F(SetupDlgTest, AMenuPathThatIsNoRegularFileCannotBeOpened)
{
    // A FIFO and a symbolic link to /dev/zero, each named as a menu file.
    ASSERT_EQ(mkfifo(m_dir.filePath("pipe.ini").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", m_dir.filePath("zero.ini").toLocal8Bit().constData()), 0);
    Write("Setup.ini",
          OneLanguage({"AppName=Pipe", "AppPath=pipe.ini", "AppName=Device", "AppPath=zero.ini"}));
    StartDialog();
    // Each Run fails to open the file and leaves the options and selection as they were.
    for (int nRow = 0; nRow < 2; ++nRow) {
        Options()->setCurrentRow(nRow);
        RunButton()->click();
        EXPECT_EQ(Texts(Options()), QStringList({"Pipe", "Device"}));
        EXPECT_EQ(SelectedRow(Options()), nRow);
    }
    ExitButton()->click(); // the levels of both attempts
    ExitButton()->click();
    EXPECT_TRUE(m_pDlg->isVisible());
    // The third Exit is at the top level and closes the dialog.
    ExitButton()->click();
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_TRUE(m_platform.m_messages.isEmpty());
    EXPECT_TRUE(m_platform.m_arStarted.empty());
}
#endif

TEST_F(SetupDlgTest, AFurtherMenuWithoutLanguagesIsReportedAndExitReturns)
{
    Write("Setup.ini", OneLanguage({"AppName=More", "AppPath=Sub\\More.ini"}));
    // The further menu has an option but no language.
    Write("Sub/More.ini", Menu({"[Applications]", "AppName=Lost"}));
    CSetupDlg& dlg = StartDialog();
    RunButton()->click();
    EXPECT_EQ(m_platform.m_messages, QStringList({kImproper}));
    // The failed read leaves the language list empty.
    EXPECT_TRUE(Languages()->count() == 0);
    // Exit still returns to Setup.ini, so the improper menu counted as a level.
    ExitButton()->click();
    EXPECT_EQ(Texts(Options()), QStringList({"More"}));
    EXPECT_EQ(RunButton()->text(), "Run");
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
