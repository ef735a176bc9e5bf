#include "app/dialog_template.h"
#include "app/harmonic_list.h"
#include "app/harmonic_value_dlg.h"
#include "app/value_list.h"
#include "modal_driver.h"

#include "qstring_printer.h"
#include <QHeaderView>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <utility>

namespace {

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

} // namespace
