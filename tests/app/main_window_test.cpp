// The main window as an operator meets it on any screen and from the keyboard: it resizes and
// maximises, the lists and graphs take what it gains, every channel shows at full-HD width,
// nothing is cut with a large font, a small screen still reaches everything, its arrangement
// is remembered, and the lists, rows and commands answer their keys.
#include "app/dialog_template.h"
#include "app/fit_recording_dlg.h"
#include "app/graph_view.h"
#include "app/main_dialog.h"
#include "app/shape_dlg.h"
#include "app/value_list.h"
#include "files/definition_compare.h"
#include "modal_driver.h"
#include "offline_main_dialog.h"
#include "qstring_printer.h"
#include "window_checks.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace {

class MainWindow : public OfflineMainDialogTest
{
protected:
    void SetUp() override
    {
        OfflineMainDialogTest::SetUp();
        // Redirects native user-scope settings into the fixture's home directory, so the geometry,
        // splitter sizes, column widths and folders that one CMainDialog stores are the ones the
        // next CMainDialog in the same test reads back.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_home.filePath("settings"));
    }

    // Builds a fresh dialog, installs the recording prompts, shows it and makes it the active
    // window. Assigning to m_pDlg destroys any previous dialog. With the default invalid size
    // there is no resize, so the window keeps whatever size it chose on its own;
    // GeometrySplitterAndColumnWidthsAreRemembered relies on that.
    CMainDialog& Open(const QSize& size = {})
    {
        m_pDlg = std::make_unique<CMainDialog>(m_options);
        OperatorPrompts prompts;
        // Message boxes are only recorded; the lambda returns nothing, so nothing waits for an
        // answer.
        prompts.fnMessageBox = [this](QWidget*, const QString& text) { m_messages << text; };
        // Both file prompts log the folder they opened in and which kind they were, then return
        // m_strFileAnswer; an empty answer is how a test cancels.
        prompts.fnSaveFile = [this](QWidget*, const FileDialogRequest& request) {
            m_folders << request.m_strFolder;
            m_fileDialogs << "save";
            return m_strFileAnswer;
        };
        prompts.fnOpenFile = [this](QWidget*, const FileDialogRequest& request) {
            m_folders << request.m_strFolder;
            m_fileDialogs << "open";
            return m_strFileAnswer;
        };
        // Every yes/no question is recorded and answered with m_bConfirmAnswer, which is false
        // unless a test sets it.
        prompts.fnConfirm = [this](QWidget*, const QString& question) {
            m_questions << question;
            return m_bConfirmAnswer;
        };
        // The calibration prompt always declines.
        prompts.fnCalibrationDialog = [](QWidget*, CalibrationTable&) { return false; };
        m_pDlg->SetPrompts(prompts);
        m_pDlg->show();
        if (size.isValid())
            m_pDlg->resize(size);
        // QTest sends keys straight to a widget, but window-level shortcuts such as Ctrl+S only
        // fire in the active window.
        QApplication::setActiveWindow(m_pDlg.get());
        Settle();
        return *m_pDlg;
    }

    // Lets the layouts follow a resize.
    static void Settle()
    {
        // One pass may not be enough: handling a resize or a layout request can post further
        // events. Three passes let nested layouts and scroll areas reach their final geometry
        // before a test measures them.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Looks up a child of the current dialog by its numeric control id, cast to T.
    template <class T> T* Control(int id) const { return FindControl<T>(m_pDlg.get(), id); }

    // Types into the edit key by key, as the operator does.
    void TypeInto(int id, const QString& text)
    {
        auto* edit = Control<QLineEdit>(id);
        edit->setFocus();
        // Selecting everything first makes the typed keys replace the old text rather than add to
        // it.
        edit->selectAll();
        // Typing an empty string sends no key at all, so Delete is what removes the selected text.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete); // the box emptied
        // Key by key, so each keystroke goes through the edit's typing signals and the window's
        // checks, unlike setText, which does not emit textEdited.
        QTest::keyClicks(edit, text);
    }

    // A file's bytes; empty when there is no such file.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        // Used to compare a file before and after a command: when the file was never written, both
        // reads give an empty array and still compare equal.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<CMainDialog> m_pDlg;
    // Text of every message box shown, in order.
    QStringList m_messages;
    // "save" or "open" for each file prompt, in order.
    QStringList m_fileDialogs;
    QStringList m_folders; // where each file dialog opened
    // Each confirmation question asked, in order.
    QStringList m_questions;
    // The path every file prompt returns; left empty, every prompt is cancelled.
    QString m_strFileAnswer;
    bool m_bConfirmAnswer = false;
};

// The question the window must ask, word for word, before any command that would drop unsaved
// changes.
const QString kReplaceQuestion =
    "The waveform definition has changes that are not saved. Discard them?";

TEST_F(MainWindow, ResizesAndMaximisesAndTheGraphsAndListsTakeWhatItGains)
{
    // The minimum-size checks below are what let a resize to 1280x720 take effect; the size check
    // confirms nothing enlarged the window.
    CMainDialog& dlg = Open(QSize(1280, 720));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_LE(dlg.minimumWidth(), 1280);
    EXPECT_LE(dlg.minimumHeight(), 720);
    // Sizes in the small window, compared after the window grows.
    const QSize graphSmall = Control<CGraphView>(CMainDialog::IDC_NORMAL_GRAPH)->size();
    const QSize listSmall = Control<CValueList>(CMainDialog::IDC_NORMAL_LIST)->size();
    EXPECT_EQ(dlg.size(), QSize(1280, 720));

    // Grows the window by 620x380.
    dlg.resize(1900, 1100);
    Settle();
    const QSize graphLarge = Control<CGraphView>(CMainDialog::IDC_NORMAL_GRAPH)->size();
    // Both graph dimensions and the list height must grow; the list width is not checked.
    EXPECT_GT(graphLarge.width(), graphSmall.width());
    EXPECT_GT(graphLarge.height(), graphSmall.height());
    EXPECT_GT(Control<CValueList>(CMainDialog::IDC_NORMAL_LIST)->height(), listSmall.height());
    // The graph's frame follows the widget: the curves are drawn over all of it.
    EXPECT_EQ(Control<CGraphView>(CMainDialog::IDC_NORMAL_GRAPH)->FrameSize().width(),
              graphLarge.width());
}

TEST_F(MainWindow, AtFullHdWidthBothListsShowAllEightChannelsWithTheirLabels)
{
    // Wide enough that neither list should need a horizontal scroll bar.
    Open(QSize(1920, 1150));
    for (int id : {CMainDialog::IDC_NORMAL_LIST, CMainDialog::IDC_TRANSIENT_LIST}) {
        const auto* list = Control<CValueList>(id);
        // Nine columns: the row label column plus one per channel.
        EXPECT_EQ(list->columnCount(), 9) << id;
        // Every column fully in the viewport and no visible horizontal scroll bar: nothing is
        // clipped at this width.
        EXPECT_EQ(WholeColumnsShown(*list), 9) << id;
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << id;
    }
}

// Narrower, the lists scroll sideways; each row's "Harmonic N" stays in view at the left edge
// while the last channels are shown.
TEST_F(MainWindow, AtANarrowWidthTheHarmonicColumnStaysWhileTheChannelsScroll)
{
    Open(QSize(1280, 720));
    for (int id : {CMainDialog::IDC_NORMAL_LIST, CMainDialog::IDC_TRANSIENT_LIST}) {
        auto* list = Control<CValueList>(id);
        QScrollBar* bar = list->horizontalScrollBar();
        // Guards the test itself: if 1280 pixels held every column, nothing would scroll and the
        // frozen column would go unchecked.
        ASSERT_GT(bar->maximum(), 0) << id << ": the list is not narrower than its columns";
        // Scrolls fully right, so the last channel, column 8, should end inside the viewport.
        bar->setValue(bar->maximum());
        Settle();
        // Right edge of column 8 in viewport coordinates.
        const int right = list->columnViewportPosition(8) + list->columnWidth(8);
        EXPECT_LE(right, list->viewport()->width()) << id << ": IN in view";
        // The vertical centre of row 2, taken from column 1 of the main table, puts the probe
        // point on the third row.
        const int y = list->visualRect(list->model()->index(2, 1)).center().y();
        // A point 5 pixels in from the viewport's left edge, mapped into list coordinates so
        // childAt can tell which widget is drawn there.
        const QPoint edge = list->viewport()->mapTo(list, QPoint(5, y));
        QWidget* shown = list->childAt(edge);
        // Even when the list is scrolled fully right, the frozen column's viewport must cover the
        // left edge. Its entry at that point is row 2, so it reads "Harmonic 3".
        ASSERT_EQ(shown, list->FrozenColumn()->viewport()) << id;
        EXPECT_EQ(list->FrozenColumn()->indexAt(shown->mapFrom(list, edge)).data().toString(),
                  "Harmonic 3")
            << id;
    }
}

// A 1920x1200 screen at a scale factor of 2 offers 960x600; the window fits it, the status
// line stays in view, and the body scrolls to every control.
TEST_F(MainWindow, OnASmallScreenTheStatusLineStaysAndTheBodyScrollsToEveryControl)
{
    // 940x560 leaves 20 pixels of width and 40 of height spare inside the 960x600 available area.
    CMainDialog& dlg = Open(QSize(940, 560));
    EXPECT_EQ(dlg.size(), QSize(940, 560));
    auto* status = Control<QLabel>(CMainDialog::IDC_STATUS);
    EXPECT_TRUE(status->isVisible());
    // The label's rectangle in window coordinates must lie wholly inside the window, not below its
    // bottom edge.
    const QRect statusInWindow(status->mapTo(&dlg, QPoint(0, 0)), status->size());
    EXPECT_TRUE(dlg.rect().contains(statusInWindow)) << statusInWindow.y();

    // Only the scroll area named "body" scrolls; the status line lies outside it.
    auto* body = dlg.findChild<QScrollArea*>("body");
    ASSERT_NE(body, nullptr);
    // Controls taken from different parts of the body; 1186 is looked up by its raw id.
    for (int id : {int{CMainDialog::IDC_LOAD}, int{CMainDialog::IDC_TRANSIENT_GRAPH}, 1186,
                   int{CMainDialog::IDC_SUBCYCLE}}) {
        auto* control = FindControl<QWidget>(&dlg, id);
        // ensureWidgetVisible scrolls the body, and Settle lets the scroll land before the
        // control's position is mapped.
        body->ensureWidgetVisible(control);
        Settle();
        const QRect place(control->mapTo(body->viewport(), QPoint(0, 0)), control->size());
        // The check is intersects, not contains: a control taller than the viewport, such as a
        // graph, cannot fit whole but must be at least partly shown.
        EXPECT_TRUE(body->viewport()->rect().intersects(place)) << id;
    }
}

// A font half as large again as the 8-point one (what a 144 dpi screen without scaling
// draws): every caption still has the room its text needs at the smallest usable window.
TEST_F(MainWindow, ALargeFontCutsNoCaption)
{
    // 8 points is the baseline and 12 is 8 times 1.5.
    for (int points : {8, 12}) {
        // A new dialog for each size, so the second pass does not start from the first pass's
        // font.
        CMainDialog& dlg = Open(QSize(1280, 720));
        QFont font = dlg.font();
        font.setPointSize(points);
        dlg.setFont(font);
        Settle();
        // The minimum size is the tightest layout the window allows, so a caption that fits there
        // fits in any larger window.
        dlg.resize(dlg.minimumSize());
        Settle();
        int captions = 0;
        for (QWidget* widget : dlg.findChildren<QWidget*>()) {
            // Hidden widgets and widgets whose CaptionWidth is 0 are skipped; for the rest, that
            // width is what the widget must at least have.
            if (!widget->isVisibleTo(&dlg) || CaptionWidth(widget) == 0)
                continue;
            ++captions;
            EXPECT_GE(widget->width(), CaptionWidth(widget))
                << points << " pt: " << widget->objectName().toStdString();
        }
        // Keeps the test from passing on an empty count, as it would if no captioned widget were
        // found.
        EXPECT_GT(captions, 60) << points;
        // Destroys this dialog so the next point size gets a fresh window.
        m_pDlg.reset();
    }
}

TEST_F(MainWindow, GeometrySplitterAndColumnWidthsAreRemembered)
{
    // Inside the test's screen: a window kept larger than its screen opens fitted to it.
    CMainDialog& first = Open(QSize(760, 560));
    // A position well inside the test screen.
    first.move(20, 30);
    auto* splitter = first.findChild<QSplitter*>("splitter");
    ASSERT_NE(splitter, nullptr);
    // Moving 60 pixels from the first pane to the third keeps the total unchanged, so the splitter
    // can take the new sizes without spreading a difference over the panes.
    QList<int> sizes = splitter->sizes();
    sizes[0] -= 60;
    sizes[2] += 60;
    splitter->setSizes(sizes);
    // 151 pixels for column 3 of the transient list, to be found again in the next window.
    Control<CValueList>(CMainDialog::IDC_TRANSIENT_LIST)->setColumnWidth(3, 151);
    Settle();
    // Read back after Settle, because the splitter may adjust the requested sizes; the later
    // comparison is against what was actually applied.
    const QList<int> kept = splitter->sizes();
    // Closes the window as the operator would, then destroys it, so whatever it stores on the way
    // out is written before the second window reads it.
    first.reject();
    m_pDlg.reset();

    // No size is passed, so the second window's size can only come from what the first one stored.
    CMainDialog& second = Open();
    EXPECT_EQ(second.size(), QSize(760, 560));
    EXPECT_EQ(second.findChild<QSplitter*>("splitter")->sizes(), kept);
    EXPECT_EQ(Control<CValueList>(CMainDialog::IDC_TRANSIENT_LIST)->columnWidth(3), 151);
}

TEST_F(MainWindow, EachListIsOneTabStop)
{
    CMainDialog& dlg = Open(QSize(1400, 800));
    for (int id : {CMainDialog::IDC_NORMAL_LIST, CMainDialog::IDC_TRANSIENT_LIST}) {
        auto* list = Control<CValueList>(id);
        // TabFocusReason, as if the operator had tabbed into the list.
        list->setFocus(Qt::TabFocusReason);
        // A current cell in the middle of the table: a plain table would use Tab to move to the
        // next cell instead of leaving the list.
        list->setCurrentCell(4, 2);
        QTest::keyClick(list, Qt::Key_Tab);
        Settle();
        // Focus must have left the list but stayed inside the window.
        EXPECT_NE(QApplication::focusWidget(), list) << id;
        EXPECT_TRUE(dlg.isAncestorOf(QApplication::focusWidget())) << id;
    }
}

// Enter or F2 edits the current cell where it stands; a double click still opens the row's value
// dialog.
TEST_F(MainWindow, EnterOrF2EditsTheCellInPlaceADoubleClickOpensTheValueDialog)
{
    Open(QSize(1400, 800));
    // Return is the main keyboard key and Enter the keypad one; each list is tried with one of
    // them and with F2.
    const struct
    {
        int list;
        Qt::Key key;
    } cases[] = {{CMainDialog::IDC_NORMAL_LIST, Qt::Key_Return},
                 {CMainDialog::IDC_NORMAL_LIST, Qt::Key_F2},
                 {CMainDialog::IDC_TRANSIENT_LIST, Qt::Key_Enter},
                 {CMainDialog::IDC_TRANSIENT_LIST, Qt::Key_F2}};
    for (const auto& test : cases) {
        auto* list = Control<CValueList>(test.list);
        list->setFocus();
        list->setCurrentCell(3, 2);
        QTest::keyClick(list, test.key);
        QLineEdit* editor = nullptr;
        // A list may hold more than one editor named "cellEditor"; the visible one is the editor
        // just opened.
        for (auto* candidate : list->findChildren<QLineEdit*>("cellEditor"))
            if (candidate->isVisible())
                editor = candidate;
        ASSERT_NE(editor, nullptr) << test.list << " " << test.key;
        // The editor starts out holding the cell's own text.
        EXPECT_EQ(editor->text(), list->GetItemText(3, 2));
        // Escape must close the editor again, leaving the list ready for the next case.
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_FALSE(editor->isVisible());
    }
    for (int id : {CMainDialog::IDC_NORMAL_LIST, CMainDialog::IDC_TRANSIENT_LIST}) {
        QString opened;
        // The driver's callback receives the modal dialog the window opens, records its object
        // name and rejects it, so the definition is left as it was.
        CModalDriver driver([&](QWidget* dialog) {
            opened = dialog->objectName();
            static_cast<QDialog*>(dialog)->reject();
        });
        // The signal is emitted directly rather than sent as mouse events.
        emit Control<CValueList>(id)->cellDoubleClicked(3, 2);
        // Ran confirms that a modal dialog actually opened.
        EXPECT_TRUE(driver.Ran()) << id;
        // The expected object name comes from ControlName for id 130.
        EXPECT_EQ(opened, ControlName(130)) << id;
    }
}

TEST_F(MainWindow, ShortcutsPressTheirCommands)
{
    CMainDialog& dlg = Open(QSize(1400, 800));
    auto* list = Control<CValueList>(CMainDialog::IDC_NORMAL_LIST);
    list->setFocus();
    // Nothing has been copied yet, so Paste starts disabled.
    EXPECT_FALSE(Control<QPushButton>(CMainDialog::IDC_PASTE)->isEnabled());
    // Ctrl+C with focus in the list must copy the definition, which shows as Paste becoming
    // enabled.
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Control<QPushButton>(CMainDialog::IDC_PASTE)->isEnabled()) << "Ctrl+C copies";

    const struct
    {
        QKeySequence keys;
        const char* dialog;
    } files[] = {{QKeySequence(Qt::CTRL | Qt::Key_S), "save"},
                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "save"},
                 {QKeySequence(Qt::CTRL | Qt::Key_O), "open"}};
    // Each key sequence must ask for exactly one file dialog of its kind. m_strFileAnswer is still
    // empty, so each prompt is cancelled and nothing is written or read.
    for (const auto& file : files) {
        m_fileDialogs.clear();
        QTest::keySequence(&dlg, file.keys);
        EXPECT_EQ(m_fileDialogs, QStringList{file.dialog}) << file.keys.toString().toStdString();
    }
}

TEST_F(MainWindow, TheTitleShowsTheFileAndAModifiedMarker)
{
    CMainDialog& dlg = Open(QSize(1400, 800));
    // [*] is Qt's placeholder for the modified marker: it shows as an asterisk while
    // isWindowModified is true and is hidden otherwise.
    EXPECT_EQ(dlg.windowTitle(), "Quarvex[*]");
    EXPECT_FALSE(dlg.isWindowModified());
    // One typed edit is enough to mark the window.
    TypeInto(1023, "100");
    EXPECT_TRUE(dlg.isWindowModified());

    // The name the save prompt will return.
    m_strFileAnswer = m_home.filePath("bench.ini");
    QTest::keySequence(&dlg, QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(m_fileDialogs, QStringList{"save"}) << "the first save asks for a name";
    // Once the definition is saved, the file name leads the title.
    EXPECT_EQ(dlg.windowTitle(), "bench.ini[*] - Quarvex");
    EXPECT_FALSE(dlg.isWindowModified());

    TypeInto(1024, "250");
    EXPECT_TRUE(dlg.isWindowModified());
    m_fileDialogs.clear();
    QTest::keySequence(&dlg, QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(m_fileDialogs.isEmpty()) << "later saves go to the same file";
    EXPECT_FALSE(dlg.isWindowModified());

    // Right after a save nothing is unsaved, so Reset must not ask.
    Control<QPushButton>(CMainDialog::IDC_RESET)->click();
    EXPECT_TRUE(m_questions.isEmpty()) << "nothing unsaved was lost";
    EXPECT_TRUE(dlg.isWindowModified()) << "the reset definition is in no file";
    // The reset definition is unsaved, so Load asks before replacing it; answering yes lets Load
    // go on.
    m_bConfirmAnswer = true;
    // m_strFileAnswer still points to bench.ini, so Load reads back the file saved with 100 and
    // 250.
    Control<QPushButton>(CMainDialog::IDC_LOAD)->click();
    EXPECT_EQ(m_questions, QStringList{kReplaceQuestion});
    // 250 and 100 are the values typed before the second save, so the saved file, not the reset,
    // now fills the editor.
    EXPECT_EQ(dlg.Definition().m_fV23Angle, 250);
    EXPECT_EQ(dlg.Definition().m_fV12Angle, 100);
    // A definition just loaded from its file counts as unmodified.
    EXPECT_FALSE(dlg.isWindowModified());
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join("\n").toStdString();
}

TEST_F(MainWindow, ReplacingUnsavedEditsAsksFirstAndNoKeepsThem)
{
    const struct
    {
        const char* what;
        std::function<void(CMainDialog&)> replace;
    } ways[] = {
        {"Reset", [](CMainDialog& d) { FindControl<QPushButton>(&d, 1199)->click(); }},
        {"Paste", [](CMainDialog& d) { FindControl<QPushButton>(&d, 1198)->click(); }},
        {"Load", [](CMainDialog& d) { FindControl<QPushButton>(&d, 1172)->click(); }},
        {"Import", [](CMainDialog& d) { FindControl<QPushButton>(&d, 1194)->click(); }},
        {"preset 3", [](CMainDialog& d) { FindControl<QRadioButton>(&d, 1019)->click(); }},
        {"Escape", [](CMainDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](CMainDialog& d) { d.close(); }},
    };
    // Each way runs on a new window with the same unsaved edit, and every question is answered no.
    for (const auto& way : ways) {
        CMainDialog& dlg = Open(QSize(1400, 800));
        // Copy comes first so Paste is enabled; Paste starts disabled, so without a copy the Paste
        // way could not be pressed.
        Control<QPushButton>(CMainDialog::IDC_COPY)->click();
        TypeInto(1023, "100");
        // The checked preset, kept to show that a refused preset click leaves the previous
        // selection checked.
        const QAbstractButton* preset = dlg.findChild<QButtonGroup*>()->checkedButton();
        m_questions.clear();
        m_fileDialogs.clear();
        m_bConfirmAnswer = false;

        // Runs this way's command on the window that holds the unsaved edit.
        way.replace(dlg);
        EXPECT_EQ(m_questions, QStringList{kReplaceQuestion}) << way.what;
        // Load and Import must ask before their file prompt, so refusing means no file dialog at
        // all.
        EXPECT_TRUE(m_fileDialogs.isEmpty()) << way.what << ": asked before the file";
        // The edit survives both in the definition and in its edit box.
        EXPECT_EQ(dlg.Definition().m_fV12Angle, 100) << way.what;
        EXPECT_EQ(Control<QLineEdit>(1023)->text(), "100") << way.what;
        // Escape and the close box must leave the window open.
        EXPECT_TRUE(dlg.isVisible()) << way.what;
        EXPECT_EQ(dlg.findChild<QButtonGroup*>()->checkedButton(), preset) << way.what;
        EXPECT_TRUE(m_messages.isEmpty()) << way.what;
        m_pDlg.reset();
    }
}

TEST_F(MainWindow, YesReplacesTheEdits)
{
    const struct
    {
        const char* what;
        std::function<void(CMainDialog&)> replace;
        std::function<bool(const CMainDialog&)> replaced;
    } ways[] = {
        {"Reset", [](CMainDialog& d) { FindControl<QPushButton>(&d, 1199)->click(); },
         [](const CMainDialog& d) { return d.Definition().m_fV12Angle == 120; }},
        {"close box", [](CMainDialog& d) { d.close(); },
         [](const CMainDialog& d) { return !d.isVisible(); }},
    };
    // Same unsaved edit, but this time every question is answered yes.
    for (const auto& way : ways) {
        CMainDialog& dlg = Open(QSize(1400, 800));
        TypeInto(1023, "100");
        m_questions.clear();
        m_bConfirmAnswer = true;
        way.replace(dlg);
        EXPECT_EQ(m_questions, QStringList{kReplaceQuestion}) << way.what;
        // Reset counts as done when the angle is back at 120, the value the undo test also starts
        // from; the close box counts as done when the window is hidden.
        EXPECT_TRUE(way.replaced(dlg)) << way.what;
        m_pDlg.reset();
    }
}

TEST_F(MainWindow, UndoAndRedoTakeBackEveryEditOfTheDefinition)
{
    CMainDialog& dlg = Open(QSize(1400, 800));
    // A new window has nothing to undo.
    EXPECT_FALSE(dlg.CanUndo());
    TypeInto(1023, "100"); // three keystrokes, one step
    {
        // Sets 1189 to 25 in the value dialog and accepts it, so the change is applied as one
        // edit.
        CModalDriver driver([](QWidget* value) {
            FindControl<QLineEdit>(value, 1189)->setText("25"); // V1
            static_cast<QDialog*>(value)->accept();
        });
        auto* list = Control<CValueList>(CMainDialog::IDC_NORMAL_LIST);
        list->setFocus();
        // Row 2, column 1: the change made here is read back below as m_fNormalScale[chV1][2].
        list->setCurrentCell(2, 1);
        emit list->cellDoubleClicked(2, 1); // the value dialog
        ASSERT_TRUE(driver.Ran());
    }
    // The two earlier edits are unsaved, so Reset asks; yes lets it go on.
    m_bConfirmAnswer = true;
    Control<QPushButton>(CMainDialog::IDC_RESET)->click();
    // 120 is the value before the typed 100, which shows the reset took effect.
    ASSERT_EQ(dlg.Definition().m_fV12Angle, 120);

    // The value dialog had the keyboard; the window manager gives it back to the main window.
    QApplication::setActiveWindow(&dlg);
    auto* list = Control<CValueList>(CMainDialog::IDC_NORMAL_LIST);
    list->setFocus();
    // Ctrl+Z and Ctrl+Shift+Z are sent to the list, which has focus inside the now active main
    // window.
    const auto undo = [&] { QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [&] {
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    };
    undo(); // the reset
    EXPECT_EQ(dlg.Definition().m_fV12Angle, 100);
    // Undoing the reset brings back both earlier edits at once.
    EXPECT_EQ(dlg.Definition().m_fNormalScale[chV1][2], 25);
    EXPECT_EQ(Control<QLineEdit>(1023)->text(), "100");
    undo(); // the value dialog
    EXPECT_EQ(dlg.Definition().m_fNormalScale[chV1][2], 0);
    // The list's cell text follows the undone value, not just the definition.
    EXPECT_TRUE(list->item(2, 1)->text().startsWith("0")) << list->item(2, 1)->text().toStdString();
    undo(); // the typed angle, whole
    EXPECT_EQ(dlg.Definition().m_fV12Angle, 120);
    // Three undos for three edits empty the chain.
    EXPECT_FALSE(dlg.CanUndo());
    // Back at the state the window opened with, it is no longer marked modified, even though it
    // was never saved.
    EXPECT_FALSE(dlg.isWindowModified());

    redo();
    EXPECT_EQ(dlg.Definition().m_fV12Angle, 100);
    redo();
    EXPECT_EQ(dlg.Definition().m_fNormalScale[chV1][2], 25);
    // Redone edits make the window modified again.
    EXPECT_TRUE(dlg.isWindowModified());
}

// A waveform made by "New from shape..." or "Fit recording..." goes into the editor as one
// edit: the window is marked, Undo takes it back whole, Redo brings it again; Cancel changes
// nothing.
TEST_F(MainWindow, AMadeWaveformIsOneUndoableEdit)
{
    const QString recording = m_home.filePath("scope.csv");
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A header row, then one sample per line.
        file.write("time [s],U1 [V]\n");
        // Samples are 1/3200 s apart and one sine period spans 64 of them, so a period lasts
        // 64/3200 = 0.02 s (50 Hz). The 64*4 = 256 rows make four whole cycles of a sine with a
        // peak of 100.
        for (int n = 0; n < 64 * 4; ++n)
            file.write(QByteArray::number(n / 3200.0, 'g', 12) + ',' +
                       QByteArray::number(100 * std::sin(2 * std::numbers::pi * n / 64), 'g', 12) +
                       '\n');
    }
    // Filled inside each fill callback with what the dialog would hand back, before OK is pressed.
    WaveformDefinition made;
    const auto click = [](QWidget* dialog, const char* name) {
        dialog->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    };
    const auto press = [](QWidget* dialog, int id) {
        FindControl<QPushButton>(dialog, id)->click();
    };
    const struct
    {
        const char* what;
        int button;
        std::function<void(QWidget*)> fill;
    } ways[] = {
        {"shape", CMainDialog::IDC_NEW_FROM_SHAPE,
         [&](QWidget* dialog) {
             // The "phase-fired" kind with the I1 channel ticked.
             dialog->findChild<QComboBox*>("kindCombo")->setCurrentText("phase-fired");
             dialog->findChild<QCheckBox*>("channelBoxI1")->setChecked(true);
             // Read before OK, so the expectation is what the dialog held as it was accepted.
             made = static_cast<CShapeDlg*>(dialog)->Definition();
         }},
        {"fit", CMainDialog::IDC_FIT_RECORDING,
         [&](QWidget* dialog) {
             // The dialog's open button goes through the same file prompt, so setting
             // m_strFileAnswer points it at the recording.
             m_strFileAnswer = recording;
             click(dialog, "openButton");
             made = static_cast<CFitRecordingDlg*>(dialog)->Definition();
         }},
    };
    for (const auto& way : ways) {
        CMainDialog& dlg = Open(QSize(1400, 800));
        const WaveformDefinition before = dlg.Definition();
        {
            // Cancel first: the window must not change and must record no undo step.
            CModalDriver cancel([&](QWidget* dialog) { press(dialog, 2); }); // Cancel
            Control<QPushButton>(way.button)->click();
            ASSERT_TRUE(cancel.Ran()) << way.what;
        }
        EXPECT_FALSE(dlg.CanUndo()) << way.what;
        {
            CModalDriver driver([&](QWidget* dialog) {
                way.fill(dialog);
                press(dialog, 1); // OK
            });
            Control<QPushButton>(way.button)->click();
            ASSERT_TRUE(driver.Ran()) << way.what;
        }
        // The made definition may carry its own preset number, but the window keeps its own, so
        // the expectation takes the preset from before.
        made.m_nPreset = before.m_nPreset; // the generator's selection stays as it was
        // CompareDefinitions lists the differences; an empty list means the window holds exactly
        // the made definition.
        EXPECT_TRUE(CompareDefinitions(dlg.Definition(), made).empty()) << way.what;
        // The made definition must really differ from the one before, or the undo checks below
        // would prove nothing.
        EXPECT_FALSE(CompareDefinitions(dlg.Definition(), before).empty()) << way.what;
        EXPECT_TRUE(dlg.isWindowModified()) << way.what;

        // The waveform dialog had been active; making the main window active again lets Ctrl+Z
        // reach it.
        QApplication::setActiveWindow(&dlg);
        auto* list = Control<CValueList>(CMainDialog::IDC_NORMAL_LIST);
        list->setFocus();
        // One Ctrl+Z must take back the whole waveform.
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(CompareDefinitions(dlg.Definition(), before).empty()) << way.what;
        EXPECT_FALSE(dlg.CanUndo()) << way.what;
        EXPECT_FALSE(dlg.isWindowModified()) << way.what;
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(CompareDefinitions(dlg.Definition(), made).empty()) << way.what;
        m_pDlg.reset();
    }
}

// Beside each angle, the angle played in whole sample steps of 2.8125 degrees, counted from
// the channel it is relative to; nothing where the two agree.
TEST_F(MainWindow, BesideEachAngleTheAnglePlayedWhereItDiffers)
{
    // Worked steps: 120/2.8125 = 42.67, and 42 steps give 118.125. 9 gives 3.2, and 3 steps give
    // 8.4375, shown as 8.438. -10 gives -3.56, and -4 steps give -11.25, so the count rounds down,
    // not toward zero. 45 and 90 are exactly 16 and 32 steps and show nothing. 100 gives 35 steps,
    // 98.4375.
    const struct
    {
        int edit;
        const char* label;
        const char* typed;
        const char* shown;
    } cases[] = {
        {1023, "playedV12", "120", "plays 118.125\u00B0"},
        {1023, "playedV12", "9", "plays 8.438\u00B0"},
        {1023, "playedV12", "45", ""},
        {CMainDialog::IDC_V1N_ANGLE, "playedV1N", "-10", "plays -11.250\u00B0"},
        {CMainDialog::IDC_V1N_ANGLE, "playedV1N", "0", ""},
        {1028, "playedTransientV12", "90", ""},
        {1028, "playedTransientV12", "100", "plays 98.438\u00B0"},
    };
    // One window for all cases: each case types a new value over the last one.
    CMainDialog& dlg = Open(QSize(1400, 800));
    for (const auto& test : cases) {
        TypeInto(test.edit, test.typed);
        auto* label = dlg.findChild<QLabel*>(test.label);
        ASSERT_NE(label, nullptr) << test.label;
        EXPECT_EQ(label->text(), QString::fromUtf8(test.shown)) << test.label << " " << test.typed;
        // The label must be wide enough for its whole text.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << test.typed;
    }
    // The tip says why, with the step as the generator plays it.
    EXPECT_EQ(dlg.findChild<QLabel*>("playedTransientV12")->toolTip(),
              QString::fromUtf8("The generator delays each channel by whole sample steps of "
                                "2.8125\u00B0, so 100.000\u00B0 is played as 98.438\u00B0."));
}

// An edit holding what its command would refuse is marked with the reason, and the commands
// that would send it stay disabled until it is put right.
TEST_F(MainWindow, EditsAreCheckedAsTypedAndTheirCommandsWaitForAValidValue)
{
    const struct
    {
        int edit;
        const char* typed;
        const char* problem;
        std::vector<int> disabled;
    } cases[] = {
        {1023, "abc", "Enter a number.", {CMainDialog::IDC_WRITE_WAVEFORMS}},
        {1023, "", "Enter a number.", {CMainDialog::IDC_WRITE_WAVEFORMS}},
        {1023,
         "400",
         "V12 angle 400\u00B0 is above the highest the generator holds, 327.67\u00B0.",
         {CMainDialog::IDC_WRITE_WAVEFORMS}},
        {CMainDialog::IDC_FREQUENCY,
         "abc",
         "Enter a number.",
         {CMainDialog::IDC_SET, CMainDialog::IDC_WRITE_WAVEFORMS}},
        {CMainDialog::IDC_FREQUENCY,
         "600",
         "Frequency 600 Hz is above the highest the generator holds, 511.99 Hz.",
         {CMainDialog::IDC_SET, CMainDialog::IDC_WRITE_WAVEFORMS}},
        {CMainDialog::IDC_TRANSIENT_CYCLES, "xyz", "Enter an integer.", {CMainDialog::IDC_TRIGGER}},
    };
    // The three commands every case checks: those listed in a case must be disabled and the rest
    // enabled.
    const int commands[] = {CMainDialog::IDC_WRITE_WAVEFORMS, CMainDialog::IDC_SET,
                            CMainDialog::IDC_TRIGGER};
    for (const auto& test : cases) {
        CMainDialog& dlg = Open(QSize(1400, 800));
        auto* edit = Control<QLineEdit>(test.edit);
        // The text and tooltip before typing, kept to check that both come back once the value is
        // restored.
        const QString before = edit->text();
        const QString tip = edit->toolTip();
        TypeInto(test.edit, test.typed);
        // The tooltip is replaced by the reason the value is refused.
        EXPECT_EQ(edit->toolTip(), QString::fromUtf8(test.problem)) << test.typed;
        // The edit's background must differ from the window's, so the problem is visible at a
        // glance.
        EXPECT_NE(edit->palette().color(QPalette::Base), dlg.palette().color(QPalette::Base))
            << test.typed;
        for (int id : commands) {
            const bool disabled = std::count(test.disabled.begin(), test.disabled.end(), id) > 0;
            EXPECT_EQ(Control<QPushButton>(id)->isEnabled(), !disabled) << test.typed << " " << id;
        }
        // Retyping the original text must restore the tooltip and enable every command again.
        TypeInto(test.edit, before);
        EXPECT_EQ(edit->toolTip(), tip) << test.typed;
        for (int id : commands)
            EXPECT_TRUE(Control<QPushButton>(id)->isEnabled()) << test.typed << " " << id;
        m_pDlg.reset();
    }
}

// Save and Copy keep what the editor holds, so an edit that is no number at all stops them
// with its prompt instead of being kept as whatever its leading digits read as ("abc" as 0).
// A number the generator cannot hold is still the operator's to keep.
TEST_F(MainWindow, SaveAndCopyWaitForAnEditThatIsNoNumber)
{
    const struct
    {
        int edit;
        const char* typed;
        const char* prompt;
    } cases[] = {
        {1023, "abc", "Enter a number."},
        {CMainDialog::IDC_FREQUENCY, "50abc", "Enter a number."},
        {CMainDialog::IDC_TRANSIENT_CYCLES, "2x", "Enter an integer."},
        {1023, "400", nullptr},
    };
    for (const auto& test : cases) {
        Open(QSize(1400, 800));
        TypeInto(test.edit, test.typed);
        // Used only if Save gets as far as its file prompt.
        m_strFileAnswer = m_home.filePath("kept.ini");
        // Save, then Copy; each must stop on its own.
        Control<QPushButton>(CMainDialog::IDC_SAVE)->click();
        Control<QPushButton>(CMainDialog::IDC_COPY)->click();
        if (test.prompt) {
            // A refusing case expects the prompt twice, once for each command.
            EXPECT_EQ(m_messages, QStringList({test.prompt, test.prompt})) << test.typed;
            EXPECT_TRUE(m_fileDialogs.isEmpty()) << test.typed;
            // Copy stopped as well, so nothing was copied and Paste stays disabled.
            EXPECT_FALSE(Control<QPushButton>(CMainDialog::IDC_PASTE)->isEnabled()) << test.typed;
            // Focus goes to the edit that needs fixing.
            EXPECT_TRUE(Control<QLineEdit>(test.edit)->hasFocus()) << test.typed;
        } else {
            // 400 is a number the generator cannot hold, yet Save writes the file and Copy enables
            // Paste.
            EXPECT_TRUE(m_messages.isEmpty()) << test.typed;
            EXPECT_TRUE(QFile::exists(m_strFileAnswer)) << test.typed;
            EXPECT_TRUE(Control<QPushButton>(CMainDialog::IDC_PASTE)->isEnabled()) << test.typed;
        }
        // Clears the recordings and removes any written file, so the next case starts without one.
        m_pDlg.reset();
        m_messages.clear();
        m_fileDialogs.clear();
        QFile::remove(m_strFileAnswer);
    }
}

// Ctrl+S stops where the Save button stops, also once the definition has a file of its own: an
// edit that is no number is refused with its prompt and no file is asked for or written (an
// angle "abc" was kept as 0, a frequency "abc" after its prompt). The angle typed before the
// refused edit shows whether the file was written.
TEST_F(MainWindow, CtrlSWaitsForAnEditThatIsNoNumberAsSaveDoes)
{
    const struct
    {
        int edit;
        const char* typed;
        const char* prompt;
    } cases[] = {
        {1023, "abc", "Enter a number."},
        {CMainDialog::IDC_TRANSIENT_V1N_ANGLE, "-", "Enter a number."},
        {CMainDialog::IDC_FREQUENCY, "abc", "Enter a number."},
        {CMainDialog::IDC_FREQUENCY, "50abc", "Enter a number."},
        {CMainDialog::IDC_TRANSIENT_CYCLES, "2x", "Enter an integer."},
    };
    // Each case runs twice: once with no file, where Ctrl+S would first ask for a name, and once
    // after a first save has given the definition its file, where Ctrl+S would write straight to
    // it.
    for (const bool bHasFile : {false, true}) {
        for (const auto& test : cases) {
            const std::string name = std::string(test.typed) + (bHasFile ? " (has a file)" : "");
            CMainDialog& dlg = Open(QSize(1400, 800));
            m_strFileAnswer = m_home.filePath("bench.ini");
            if (bHasFile) {
                // The first save, answered with bench.ini, gives the definition its file.
                QTest::keySequence(&dlg, QKeySequence(Qt::CTRL | Qt::Key_S));
                ASSERT_EQ(dlg.DefinitionFile(), m_strFileAnswer) << name;
            }
            // With no file yet this is empty, and it must stay empty.
            const QByteArray before = ReadFile(m_strFileAnswer);
            m_fileDialogs.clear();
            // A valid edit made before the refused one: had Ctrl+S written anything, the file
            // would differ from before.
            TypeInto(1024, "250");
            TypeInto(test.edit, test.typed);
            QTest::keySequence(&dlg, QKeySequence(Qt::CTRL | Qt::Key_S));
            // One prompt, no file prompt, an unchanged file, a window still marked modified, and
            // focus on the refused edit.
            EXPECT_EQ(m_messages, QStringList{test.prompt}) << name;
            EXPECT_TRUE(m_fileDialogs.isEmpty()) << name;
            EXPECT_EQ(ReadFile(m_strFileAnswer), before) << name;
            EXPECT_TRUE(dlg.isWindowModified()) << name;
            EXPECT_TRUE(Control<QLineEdit>(test.edit)->hasFocus()) << name;
            m_pDlg.reset();
            m_messages.clear();
            // Removing bench.ini means a case without a file does not find the previous case's
            // file.
            QFile::remove(m_strFileAnswer);
        }
    }
}

// Every control the operator works with says what it does where the mouse rests on it.
TEST_F(MainWindow, EveryControlHasATooltip)
{
    CMainDialog& dlg = Open(QSize(1400, 800));
    int controls = 0;
    for (QWidget* widget : dlg.findChildren<QWidget*>()) {
        const auto* edit = qobject_cast<QLineEdit*>(widget);
        const bool control = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                             qobject_cast<CValueList*>(widget) != nullptr ||
                             qobject_cast<CGraphView*>(widget) != nullptr ||
                             qobject_cast<QComboBox*>(widget) != nullptr || edit != nullptr;
        // Widgets that Qt creates internally carry the qt_ name prefix and are not the operator's
        // controls.
        if (!control || !widget->isVisibleTo(&dlg) || widget->objectName().startsWith("qt_"))
            continue;
        ++controls;
        EXPECT_FALSE(widget->toolTip().isEmpty()) << widget->objectName().toStdString();
    }
    // Keeps the check from passing with too few controls found.
    EXPECT_GT(controls, 50);
}

// Every file dialog opens in the folder of the file last chosen, also in the next session.
TEST_F(MainWindow, FileDialogsOpenInTheLastFolderUsed)
{
    ASSERT_TRUE(QDir(m_home.path()).mkpath("bench/day2"));
    const QString folder = m_home.filePath("bench/day2");
    Open(QSize(1400, 800));
    // The first prompt opens in the default folder; choosing this file moves the remembered folder
    // to bench/day2.
    m_strFileAnswer = folder + "/a.ini";
    Control<QPushButton>(CMainDialog::IDC_SAVE)->click();
    m_strFileAnswer.clear(); // Cancel from here on
    // Export's prompt must open in the folder just chosen, even though it is then cancelled.
    Control<QPushButton>(CMainDialog::IDC_EXPORT)->click();
    // A new window follows, so the folder must come from the stored settings.
    m_pDlg.reset();
    Open(QSize(1400, 800));
    Control<QPushButton>(CMainDialog::IDC_LOAD)->click();
    // Save, Export and Load: three prompts in all.
    ASSERT_EQ(m_folders.size(), 3);
    // Before any choice, a prompt starts in Documents/Quarvex under the home directory.
    EXPECT_EQ(m_folders[0], QDir(m_home.path()).filePath("Documents/Quarvex"));
    EXPECT_EQ(m_folders[1], folder);
    EXPECT_EQ(m_folders[2], folder);
}

// "Save Graph As..." asks through the same prompt, in the last folder, and writes the picture
// there; the next file dialog opens where the graph went.
TEST_F(MainWindow, AGraphIsSavedWhereTheOperatorLastChoseAFile)
{
    ASSERT_TRUE(QDir(m_home.path()).mkpath("graphs"));
    const QString folder = m_home.filePath("graphs");
    Open(QSize(1400, 800));
    m_strFileAnswer = folder + "/normal.png";
    auto* graph = Control<CGraphView>(CMainDialog::IDC_TRANSIENT_GRAPH);
    // The graph builds its context menu on request; the unique_ptr deletes it when the test ends.
    std::unique_ptr<QMenu> menu(graph->CreateContextMenu(nullptr));
    const QList<QAction*> actions = menu->actions();
    // The action is found by its text.
    const auto save = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return action->text() == "Save Graph As...";
    });
    ASSERT_NE(save, actions.end());
    (*save)->trigger();
    // One save prompt, recorded like any other file prompt and opened in the default folder, since
    // nothing was chosen before it.
    EXPECT_EQ(m_fileDialogs, QStringList{"save"});
    EXPECT_EQ(m_folders.value(0), QDir(m_home.path()).filePath("Documents/Quarvex"));
    const QImage saved(folder + "/normal.png");
    // The saved picture has the graph widget's own size.
    EXPECT_EQ(saved.size(), graph->size());

    // An empty answer cancels Load, but its prompt's folder still shows where the graph went.
    m_strFileAnswer.clear();
    Control<QPushButton>(CMainDialog::IDC_LOAD)->click();
    EXPECT_EQ(m_folders.value(1), folder);
}

} // namespace
