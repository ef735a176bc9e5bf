#include "app/dialog_template.h"
#include "app/harmonic_list.h"
#include "app/harmonic_value_dlg.h"
#include "app/value_list.h"
#include "modal_driver.h"

#include "qstring_printer.h"
#include "scratch_settings.h"
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

// The dialogs remember their geometry when they close.
const auto* const kSettings = UseScratchSettings();

class HarmonicListFixture : public ::testing::Test
{
protected:
    HarmonicListFixture()
    {
        SetUpHarmonicList(m_list);
        m_hooks.isBusy = [this] { return m_bBusy; };
        m_hooks.recompute = [this] { ++m_nRecomputes; };
    }

    HarmonicTable Table() { return m_def.NormalTable(); }
    void Fill() { FillHarmonicList(m_list, std::as_const(m_def).NormalTable()); }
    bool IsBold(int row, int column) const
    {
        const QFont* font = m_list.GetCellFont(row, column);
        return font != nullptr && font->weight() == QFont::Bold;
    }
    bool DoubleClick(int row)
    {
        return OnHarmonicListDoubleClick(nullptr, m_list, Table(), row, m_hooks);
    }

    WaveformDefinition m_def;
    CValueList m_list;
    HarmonicEditHooks m_hooks;
    bool m_bBusy = false;
    int m_nRecomputes = 0;
};

TEST_F(HarmonicListFixture, FillShowsFiftyRowsInTheListLayout)
{
    m_def.m_fNormalScale[chV2][0] = 12.34;
    m_def.m_fNormalPhase[chV2][0] = 45.0;
    m_def.m_fNormalScale[chIN][2] = 5.26;
    m_def.m_fNormalPhase[chIN][2] = -30.06;
    m_def.m_fNormalScale[chI3][3] = 12.25; // exact binary ties, rounded to even as printf does
    m_def.m_fNormalPhase[chI3][3] = -0.25;
    m_def.m_fNormalScale[chV1][50] = 7.0; // slot 50 is never shown
    Fill();

    ASSERT_EQ(m_list.rowCount(), 50);
    ASSERT_EQ(m_list.Columns(), 9);
    EXPECT_EQ(m_list.horizontalHeaderItem(0)->text(), "  ");
    // At least the layout's widths; wider where the font needs it (readable_text_test).
    EXPECT_GE(m_list.columnWidth(0), 80);
    for (int c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(m_list.horizontalHeaderItem(c + 1)->text(), kChannelNames[c]);
        EXPECT_GE(m_list.columnWidth(c + 1), 60);
        EXPECT_EQ(m_list.columnWidth(c + 1), m_list.columnWidth(1));
    }
    EXPECT_EQ(m_list.GetItemText(0, 0), "Fundamental");
    EXPECT_EQ(m_list.GetItemText(1, 0), "Harmonic 2");
    EXPECT_EQ(m_list.GetItemText(49, 0), "Harmonic 50");
    EXPECT_EQ(m_list.GetItemText(0, 1), "100.0");
    EXPECT_EQ(m_list.GetItemText(0, 2), "12.3"); // the fundamental's phase is not shown
    EXPECT_EQ(m_list.GetItemText(0, 4), "0.0");
    EXPECT_EQ(m_list.GetItemText(2, 8), QString::fromUtf8("5.3/-30.1\u00B0"));
    EXPECT_EQ(m_list.GetItemText(3, 7), QString::fromUtf8("12.2/-0.2\u00B0"));
    EXPECT_EQ(m_list.GetItemText(49, 1), QString::fromUtf8("0.0/0.0\u00B0"));
}

TEST_F(HarmonicListFixture, BoldMarksPresentHarmonics)
{
    const struct
    {
        int channel;
        int row;
        double scale;
        double phase;
        bool bold;
    } cases[] = {
        {chV1, 0, 0.0, 90.0, false}, // the fundamental goes by its scale alone
        {chV2, 0, 0.5, 0.0, true},   {chV3, 1, 0.0, 0.0, false},  {chVN, 1, 0.0, 10.0, true},
        {chI1, 2, 3.0, 0.0, true},   {chI2, 49, -1.0, 5.0, true},
    };
    for (const auto& c : cases) {
        m_def.m_fNormalScale[c.channel][c.row] = c.scale;
        m_def.m_fNormalPhase[c.channel][c.row] = c.phase;
    }
    Fill();
    for (const auto& c : cases)
        EXPECT_EQ(IsBold(c.row, c.channel + 1), c.bold) << "row " << c.row << " scale " << c.scale;
    for (int row = 0; row < m_list.rowCount(); ++row) {
        ASSERT_NE(m_list.GetCellFont(row, 0), nullptr);
        EXPECT_EQ(m_list.GetCellFont(row, 0)->weight(), QFont::Normal) << row;
    }
}

TEST_F(HarmonicListFixture, RefillReplacesTheRows)
{
    Fill();
    m_def.m_fNormalScale[chV1][0] = 0.0;
    Fill();
    EXPECT_EQ(m_list.rowCount(), 50);
    EXPECT_EQ(m_list.GetItemText(0, 1), "0.0");
    EXPECT_FALSE(IsBold(0, 1));
}

TEST_F(HarmonicListFixture, EditsAHarmonicRowAndRecomputes)
{
    Fill();
    m_def.m_fNormalPhase[chV3][4] = 12.345;
    CModalDriver driver([](QWidget* dialog) {
        EXPECT_TRUE(FindControl<QLineEdit>(dialog, 1190)->isVisible());
        FindControl<QLineEdit>(dialog, 1189)->setText("25");
        FindControl<QLineEdit>(dialog, 1190)->setText("180");
        qobject_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_TRUE(DoubleClick(4));
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(m_def.m_fNormalScale[chV1][4], 25.0);
    EXPECT_EQ(m_def.m_fNormalPhase[chV1][4], 180.0);
    EXPECT_EQ(m_def.m_fNormalPhase[chV3][4], 12.35); // came back as its edit showed it
    EXPECT_EQ(m_list.GetItemText(4, 1), QString::fromUtf8("25.0/180.0\u00B0"));
    EXPECT_TRUE(IsBold(4, 1));
    EXPECT_TRUE(IsBold(4, 3));
    EXPECT_FALSE(IsBold(4, 2));
    EXPECT_EQ(m_nRecomputes, 1);
}

TEST_F(HarmonicListFixture, FundamentalEditHidesThePhaseRowAndGoesByScale)
{
    m_def.m_fNormalPhase[chV2][0] = 33.333;
    Fill();
    CModalDriver driver([](QWidget* dialog) {
        EXPECT_FALSE(FindControl<QLineEdit>(dialog, 1191)->isVisible());
        FindControl<QLineEdit>(dialog, 1004)->setText("0");
        qobject_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_TRUE(DoubleClick(0));
    EXPECT_EQ(m_def.m_fNormalScale[chV2][0], 0.0);
    EXPECT_EQ(m_def.m_fNormalPhase[chV2][0], 33.33); // the hidden edit's text
    EXPECT_EQ(m_list.GetItemText(0, 2), "0.0");
    EXPECT_FALSE(IsBold(0, 2));
    EXPECT_TRUE(IsBold(0, 1));
}

// Sixteen numbers under the channel names do not say which row of which list they are: the
// title does.
TEST_F(HarmonicListFixture, TheValueDialogNamesTheHarmonicAndTheList)
{
    Fill();
    const struct
    {
        int row;
        const char* list;
        const char* title;
    } cases[] = {
        {4, "transient waveform", "Harmonic 5 of the transient waveform - Amplitude and Phase"},
        {0, "normal waveform", "Fundamental of the normal waveform - Amplitude and Phase"},
    };
    for (const auto& c : cases) {
        m_hooks.listName = QString::fromLatin1(c.list);
        QString title;
        CModalDriver driver([&title](QWidget* dialog) {
            title = dialog->windowTitle();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        DoubleClick(c.row);
        EXPECT_TRUE(driver.Ran());
        EXPECT_EQ(title, QString::fromLatin1(c.title));
    }
}

TEST_F(HarmonicListFixture, CancelChangesNothing)
{
    Fill();
    const WaveformDefinition before = m_def;
    CModalDriver driver([](QWidget* dialog) {
        FindControl<QLineEdit>(dialog, 1189)->setText("77");
        qobject_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(DoubleClick(3));
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(m_def.m_fNormalScale, before.m_fNormalScale);
    EXPECT_EQ(m_def.m_fNormalPhase, before.m_fNormalPhase);
    EXPECT_EQ(m_list.GetItemText(3, 1), QString::fromUtf8("0.0/0.0\u00B0"));
    EXPECT_EQ(m_nRecomputes, 0);
}

TEST_F(HarmonicListFixture, BusyOrNoRowOpensNothing)
{
    Fill();
    CModalDriver driver([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    m_bBusy = true;
    EXPECT_FALSE(DoubleClick(1));
    m_bBusy = false;
    EXPECT_FALSE(DoubleClick(-1));
    EXPECT_FALSE(DoubleClick(64));
    EXPECT_FALSE(driver.Ran());
    EXPECT_EQ(m_nRecomputes, 0);
}

// A narrow list scrolled to its right end: what the operator sees at the list's left edge, in
// the row of a given cell, is that row's label in the frozen column.
class NarrowHarmonicList : public HarmonicListFixture
{
protected:
    void SetUp() override
    {
        Fill();
        m_list.resize(320, 260);
        m_list.show();
        QApplication::setActiveWindow(&m_list);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }

    QTableView* Frozen() const { return m_list.FrozenColumn(); }

    // The text shown at the list's left edge, a few pixels in, at the height of the row.
    QString LabelAtLeftEdge(int row) const
    {
        const QRect cell = m_list.visualRect(m_list.model()->index(row, 1));
        const QPoint point = m_list.viewport()->mapTo(&m_list, QPoint(5, cell.center().y()));
        QWidget* shown = m_list.childAt(point);
        if (shown == nullptr || shown != Frozen()->viewport())
            return QStringLiteral("<not the frozen column>");
        const QModelIndex index = Frozen()->indexAt(shown->mapFrom(&m_list, point));
        return index.column() == 0 ? index.data().toString() : QStringLiteral("<other column>");
    }

    // The current cell lies whole in view, clear of the frozen column.
    void ExpectCurrentCellClear(const char* what) const
    {
        const int column = m_list.currentColumn();
        const int left = m_list.columnViewportPosition(column);
        EXPECT_GE(left, m_list.columnWidth(0)) << what << ", column " << column;
        EXPECT_LE(left + m_list.columnWidth(column), m_list.viewport()->width())
            << what << ", column " << column;
    }
};

TEST_F(NarrowHarmonicList, TheHarmonicColumnStaysInViewWhileTheChannelsScrollSideways)
{
    ASSERT_NE(Frozen(), nullptr);
    EXPECT_EQ(LabelAtLeftEdge(0), "Fundamental") << "before any scrolling";

    m_list.setFocus();
    m_list.setCurrentCell(30, 8); // IN of the 31st harmonic: far right and down
    QCoreApplication::processEvents();
    EXPECT_GT(m_list.horizontalScrollBar()->value(), 0);
    EXPECT_GT(m_list.verticalScrollBar()->value(), 0);
    ExpectCurrentCellClear("IN");
    EXPECT_EQ(LabelAtLeftEdge(30), "Harmonic 31");
    const int top = m_list.rowAt(0);
    EXPECT_EQ(LabelAtLeftEdge(top), HarmonicRowLabel(top));
    // The frozen rows line up with the list's.
    EXPECT_EQ(Frozen()->rowViewportPosition(30), m_list.rowViewportPosition(30));

    // Back to V1 key by key: each channel comes out from under the frozen column.
    for (int column = 7; column >= 1; --column) {
        QTest::keyClick(&m_list, Qt::Key_Left);
        ASSERT_EQ(m_list.currentColumn(), column);
        ExpectCurrentCellClear("Left");
        EXPECT_EQ(LabelAtLeftEdge(30), "Harmonic 31");
    }
    QTest::keyClick(&m_list, Qt::Key_Down);
    EXPECT_EQ(LabelAtLeftEdge(31), "Harmonic 32");
}

TEST_F(NarrowHarmonicList, TheFrozenColumnFollowsTheLabelColumnsWidth)
{
    m_list.setColumnWidth(0, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(Frozen()->width(), 150);
    EXPECT_EQ(Frozen()->columnWidth(0), 150);

    // A remembered header state is restored as a whole.
    const QByteArray state = m_list.horizontalHeader()->saveState();
    m_list.setColumnWidth(0, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(Frozen()->width(), 90);
    m_list.horizontalHeader()->restoreState(state);
    QCoreApplication::processEvents();
    EXPECT_EQ(Frozen()->width(), 150);

    // Dragging the frozen header's edge widens the list's own column.
    Frozen()->horizontalHeader()->resizeSection(0, 120);
    EXPECT_EQ(m_list.columnWidth(0), 120);
}

// The frozen column is part of the list for the mouse: a click selects the row and gives the
// list the focus, a double click opens the row; the keyboard still sees one tab stop.
TEST_F(NarrowHarmonicList, ClicksOnTheFrozenColumnWorkTheListsRows)
{
    EXPECT_EQ(Frozen()->focusPolicy(), Qt::NoFocus);
    QSignalSpy opened(&m_list, &CValueList::RowDoubleClicked);
    const QPoint label = Frozen()->visualRect(m_list.model()->index(5, 0)).center();
    QTest::mouseClick(Frozen()->viewport(), Qt::LeftButton, {}, label);
    EXPECT_EQ(m_list.currentRow(), 5);
    EXPECT_TRUE(m_list.hasFocus());
    QTest::mouseDClick(Frozen()->viewport(), Qt::LeftButton, {}, label);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 5);
}

} // namespace
