#include "app/value_list.h"

#include "qstring_printer.h"
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QColor kHighlight(10, 20, 200);
const QColor kHighlightText(250, 250, 0);
const QColor kBase(255, 255, 255);
const QColor kText(0, 0, 0);

// A list with three columns and rows, in colours that tell every state apart; the
// inactive highlight differs so that a selection drawn without the focus shows up.
class ListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QPalette palette = m_list.palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const bool active = group == QPalette::Active;
            palette.setColor(group, QPalette::Highlight,
                             active ? kHighlight : QColor(128, 128, 128));
            palette.setColor(group, QPalette::HighlightedText, active ? kHighlightText : kText);
            palette.setColor(group, QPalette::Base, kBase);
            palette.setColor(group, QPalette::Text, kText);
        }
        m_list.setPalette(palette);
        m_list.resize(400, 200);
        for (int c = 0; c < 3; ++c)
            m_list.InsertColumn(c, QString::number(c), Qt::AlignLeft, 100);
        for (int r = 0; r < 3; ++r) {
            m_list.InsertItem(r, "label");
            m_list.SetItemText(r, 1, "WWW888");
            m_list.SetItemText(r, 2, "WWW888");
        }
    }

    QRect CellRect(int row, int column) const
    {
        return m_list.visualRect(m_list.model()->index(row, column));
    }

    // Pixels of the cell's inside (grid lines and the 2-pixel indent left out) in a colour.
    static int CountColour(const QImage& image, const QRect& cell, const QColor& colour)
    {
        int count = 0;
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            for (int x = cell.left() + 2; x < cell.right(); ++x)
                count += image.pixelColor(x, y) == colour ? 1 : 0;
        return count;
    }

    QImage Grab() { return m_list.viewport()->grab().toImage(); }

    CValueList m_list;
};

TEST_F(ListFixture, CountsInsertedColumns)
{
    EXPECT_EQ(m_list.Columns(), 3);
    EXPECT_EQ(m_list.columnCount(), 3);
    EXPECT_EQ(m_list.columnWidth(1), 100);
}

TEST_F(ListFixture, FontsFollowTheCellFlags)
{
    m_list.SetCellFlag(1, 2, 1);
    m_list.SetCellFlag(4, 1, 2); // beyond the rows: stored all the same

    ASSERT_NE(m_list.GetCellFont(1, 2), nullptr);
    EXPECT_EQ(m_list.GetCellFont(1, 2)->weight(), QFont::Bold);
    ASSERT_NE(m_list.GetCellFont(1, 0), nullptr); // filled in before the flagged column
    EXPECT_EQ(m_list.GetCellFont(1, 0)->weight(), QFont::Normal);
    EXPECT_EQ(m_list.GetCellFont(1, 3), nullptr); // beyond the row's flags
    EXPECT_EQ(m_list.GetCellFont(0, 0), nullptr); // row never flagged
    EXPECT_EQ(m_list.GetCellFont(4, 1), nullptr); // a flag other than 0 or 1
    EXPECT_EQ(m_list.GetCellFont(-1, 0), nullptr);
    EXPECT_EQ(m_list.GetCellFont(1, 2)->family(), m_list.font().family());

    m_list.DeleteAllItems(); // the flags outlive the rows
    EXPECT_EQ(m_list.rowCount(), 0);
    EXPECT_NE(m_list.GetCellFont(1, 2), nullptr);
}

TEST_F(ListFixture, SelectedRowIsHighlightedAcrossItsWidthWithoutFocus)
{
    m_list.selectRow(1);
    ASSERT_FALSE(m_list.hasFocus());
    const QImage image = Grab();

    for (int c = 0; c < 3; ++c) {
        const QRect selected = CellRect(1, c);
        const QRect plain = CellRect(2, c);
        const int inside = (selected.height() - 2) * (selected.width() - 3);
        const int highlight = CountColour(image, selected, kHighlight);
        EXPECT_GT(highlight, inside / 2) << "column " << c;
        EXPECT_EQ(CountColour(image, selected, kBase), 0) << "column " << c;
        EXPECT_EQ(CountColour(image, plain, kHighlight), 0) << "column " << c;
        EXPECT_GT(CountColour(image, plain, kBase), inside / 2) << "column " << c;
    }
}

TEST_F(ListFixture, BoldCellStaysBoldInTheSelectedRow)
{
    m_list.SetCellFlag(1, 1, 1);
    m_list.SetCellFlag(1, 2, 0);
    m_list.selectRow(1);
    const QImage image = Grab();

    // Same text in both cells: the bold one carries more ink in the highlight text colour.
    const int boldInk = CountColour(image, CellRect(1, 1), kHighlightText);
    const int normalInk = CountColour(image, CellRect(1, 2), kHighlightText);
    EXPECT_GT(normalInk, 0);
    EXPECT_GT(boldInk, normalInk + normalInk / 10);
}

TEST_F(ListFixture, DoubleClickReportsTheRow)
{
    QSignalSpy spy(&m_list, &CValueList::RowDoubleClicked);
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    // The platform sends press, release, then the double click.
    const QPoint cell = CellRect(2, 1).center();
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(m_list.viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
}

} // namespace
