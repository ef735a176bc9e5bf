/*
 * Checks how harmonic list cells are read and shown, and the in-place editor on the list. Typed
 * text is parsed into an amplitude with an optional phase, and converted from the display unit
 * into stored percent of full scale. Stored values are formatted back in that unit. The editor is
 * opened by Enter, F2 or typing, commits on Return or Tab, drops on Escape, and pastes and copies
 * tab-separated blocks. The fixture's hooks tie the editor to m_def's table, a busy flag, a change
 * counter and a list of messages told.
 */
#include "app/harmonic_cell_editing.h"

#include "app/field_mark.h"
#include "app/harmonic_list.h"
#include "app/value_list.h"
#include "qstring_printer.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

TEST(ReadHarmonicCell, ReadsWhatTheListShowsAndWhatAnOperatorTypes)
{
    const struct
    {
        const char* text;
        int row;
        double scale; // NaN: refused
        double phase; // NaN: none given
        const char* problem;
    } cases[] = {
        {"25", 3, 25.0, NAN, ""},
        {" 25 / 180 ", 3, 25.0, 180.0, ""},
        {"25.0/-180.0\u00B0", 3, 25.0, -180.0, ""},
        {"100.0", 0, 100.0, NAN, ""},
        {"0/327.67", 49, 0.0, 327.67, ""},
        {"abc", 3, NAN, NAN,
         "Enter the amplitude in percent of full scale, and the phase in degrees after a slash: "
         "25/180."},
        {"", 0, NAN, NAN, "Enter the amplitude in percent of full scale."},
        {"50/90", 0, NAN, NAN, "The fundamental takes its amplitude alone: the angles place it."},
        {"50/x", 3, NAN, NAN, "Enter the phase in degrees after the slash: 25/180."},
        {"50/400", 3, NAN, NAN,
         "The phase must be -327.68 to 327.67\u00B0, what the generator holds."},
        {"nan", 3, NAN, NAN,
         "Enter the amplitude in percent of full scale, and the phase in degrees after a slash: "
         "25/180."},
    };
    // Rules the table shows: spaces and a trailing degree sign are accepted, row 0 is the
    // fundamental and refuses a phase, the phase must lie within -327.68 to 327.67, and "nan" is
    // refused like any text.
    for (const auto& c : cases) {
        QString problem;
        const auto value = ReadHarmonicCell(QString::fromUtf8(c.text), c.row, problem);
        EXPECT_EQ(value.has_value(), !std::isnan(c.scale)) << c.text;
        EXPECT_EQ(problem, QString::fromUtf8(c.problem)) << c.text;
        if (!value)
            continue;
        // Exact comparison holds because each accepted text parses to the same double as the
        // literal beside it.
        EXPECT_EQ(value->scale, c.scale) << c.text;
        EXPECT_EQ(value->phase.has_value(), !std::isnan(c.phase)) << c.text;
        if (value->phase) {
            EXPECT_EQ(*value->phase, c.phase) << c.text;
        }
    }
}

// The amplitude typed in the unit the lists show goes in as percent of full scale, the stored
// meaning; what that unit cannot give is refused with its reason.
TEST(ReadHarmonicCellAs, TakesEachUnitIntoPercentOfFullScale)
{
    // V1's fundamental is 80 and V2's is 0; the cases below derive from these. In percent of
    // fundamental, "5" on V1 stores 5 % of 80 = 4.0, "200" would be 160 and is refused, and V2
    // refuses any harmonic. In rms, 27.5 V over a 55 V full scale stores 50.
    WaveformDefinition def;
    def.m_fNormalScale[chV1][0] = 80.0;
    def.m_fNormalScale[chV2][0] = 0.0;
    HarmonicUnits percent;
    HarmonicUnits ofFundamental;
    ofFundamental.unit = HarmonicUnit::percentOfFundamental;
    HarmonicUnits rms;
    rms.unit = HarmonicUnit::rms;
    // Only V1 gets a gain of 2: its 27.5 stores 25, while V2 still stores 50 for the same text.
    HarmonicUnits amplified = rms;
    amplified.gain[chV1] = 2.0;
    const struct
    {
        const HarmonicUnits* units;
        const char* text;
        int row;
        int channel;
        double stored; // NaN: refused
        const char* problem;
    } cases[] = {
        {&percent, "12.5", 3, chV1, 12.5, ""},
        {&percent, "100.5", 3, chV1, NAN, "The amplitude must be 0 to 100 % of full scale."},
        {&percent, "-1", 3, chV1, NAN, "The amplitude must be 0 to 100 % of full scale."},
        {&ofFundamental, "5/30", 4, chV1, 4.0, ""},
        {&ofFundamental, "90", 0, chV1, 90.0, ""}, // the fundamental itself as stored
        {&ofFundamental, "200", 4, chV1, NAN, "The amplitude must be 0 to 100 % of full scale."},
        {&ofFundamental, "5", 4, chV2, NAN,
         "The fundamental is 0 %: a harmonic in percent of it cannot be kept. Enter the "
         "fundamental first."},
        {&rms, "27.5", 0, chV1, 50.0, ""},
        {&rms, "250", 2, chI1, 25.0, ""},
        {&rms, "60", 0, chV1, NAN,
         "The amplitude must be 0 to 55 V rms, the channel's full scale."},
        {&amplified, "27.5", 0, chV1, 25.0, ""},
        {&amplified, "27.5", 0, chV2, 50.0, ""},
    };
    for (const auto& c : cases) {
        QString problem;
        const auto cell = ReadHarmonicCellAs(QString::fromLatin1(c.text), c.row, c.channel,
                                             std::as_const(def).NormalTable(), *c.units, problem);
        EXPECT_EQ(cell.has_value(), !std::isnan(c.stored)) << c.text;
        EXPECT_EQ(problem, QString::fromLatin1(c.problem)) << c.text;
        if (cell) {
            // Unit conversion multiplies and divides, so the stored value is compared within
            // rounding, not exactly.
            EXPECT_DOUBLE_EQ(cell->scale, c.stored) << c.text;
        }
    }
}

// The lists show the stored amplitudes in the unit chosen; their meaning is unchanged.
TEST(HarmonicCellText, ShowsTheStoredAmplitudeInTheUnitChosen)
{
    // The stored 4.0 over V1's fundamental of 80 shows as 5.0 %. Row 0 shows its stored 80 with no
    // phase. V2's harmonic over a fundamental of 0 shows "-" for the amplitude but keeps its
    // phase. In rms, 80 % of 55 V shows as 44.00.
    WaveformDefinition def;
    def.m_fNormalScale[chV1][0] = 80.0;
    def.m_fNormalScale[chV1][4] = 4.0;
    def.m_fNormalPhase[chV1][4] = 30.0;
    def.m_fNormalScale[chI1][0] = 25.0;
    def.m_fNormalScale[chV2][0] = 0.0;
    def.m_fNormalScale[chV2][4] = 1.0; // over a fundamental of 0
    HarmonicUnits units;
    units.unit = HarmonicUnit::percentOfFundamental;
    EXPECT_EQ(HarmonicCellText(std::as_const(def).NormalTable(), chV1, 4, units),
              QString::fromUtf8("5.0/30.0°"));
    EXPECT_EQ(HarmonicCellText(std::as_const(def).NormalTable(), chV1, 0, units), "80.0");
    EXPECT_EQ(HarmonicCellText(std::as_const(def).NormalTable(), chV2, 4, units),
              QString::fromUtf8("-/0.0°"));
    units.unit = HarmonicUnit::rms;
    EXPECT_EQ(HarmonicCellText(std::as_const(def).NormalTable(), chV1, 0, units), "44.00");
    EXPECT_EQ(HarmonicCellText(std::as_const(def).NormalTable(), chI1, 0, units), "250.00");
    // Formatting leaves the stored fundamental unchanged.
    EXPECT_EQ(def.m_fNormalScale[chV1][0], 80.0);
}

class HarmonicCellEditingTest : public ::testing::Test
{
protected:
    // The table hook returns m_def's table, so a committed edit writes straight into m_def. The
    // list is shown, made the active window and given the focus, so simulated keys reach it.
    void SetUp() override
    {
        SetUpHarmonicList(m_list);
        FillHarmonicList(m_list, std::as_const(m_def).NormalTable());
        CHarmonicCellEditing::Hooks hooks;
        hooks.isBusy = [this] { return m_bBusy; };
        hooks.table = [this] { return m_def.NormalTable(); };
        hooks.changed = [this] { ++m_nChanges; };
        hooks.tell = [this](const QString& text) { m_told << text; };
        m_pEditing = new CHarmonicCellEditing(m_list, hooks);
        m_list.resize(900, 400);
        m_list.show();
        QApplication::setActiveWindow(&m_list);
        m_list.setFocus();
    }

    QLineEdit* Editor() const { return m_pEditing->Editor(); }

    // Keys to the widget that has the focus, as the keyboard sends them.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to whatever has the focus, so once an editor is open, keys go to it rather than to
        // the list.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Each key to whatever has the focus then: the first one typed on the list opens the editor,
    // which takes the rest.
    static void Type(const QString& text)
    {
        for (const QChar ch : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    }

    WaveformDefinition m_def;
    CValueList m_list;
    CHarmonicCellEditing* m_pEditing = nullptr;
    bool m_bBusy = false;
    int m_nChanges = 0;
    // Every message the editor tells, in order; tests read the last one.
    QStringList m_told;
};

TEST_F(HarmonicCellEditingTest, EnterEditsTheCurrentCellAndEnterKeepsTheValue)
{
    // Column 0 holds the labels and column c + 1 channel c, so (4, 3) is row 4 of channel index 2.
    m_list.setCurrentCell(4, 3); // harmonic 5 of V3
    Press(Qt::Key_Return);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), QString::fromUtf8("0.0/0.0\u00B0"));
    // The editor opens with its whole text selected, so the first key typed replaces it.
    EXPECT_EQ(Editor()->selectedText(), Editor()->text()) << "typing replaces it";
    Type("25/90");
    Press(Qt::Key_Return);
    // Events are processed before checking that the editor has closed and the focus is back on the
    // list.
    QCoreApplication::processEvents();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(m_def.m_fNormalScale[chV3][4], 25.0);
    EXPECT_EQ(m_def.m_fNormalPhase[chV3][4], 90.0);
    EXPECT_EQ(m_list.GetItemText(4, 3), QString::fromUtf8("25.0/90.0\u00B0"));
    EXPECT_EQ(m_nChanges, 1);
    EXPECT_EQ(QApplication::focusWidget(), &m_list);
    EXPECT_EQ(m_list.currentRow(), 4);
    EXPECT_EQ(m_list.currentColumn(), 3);
}

TEST_F(HarmonicCellEditingTest, TypingStartsTabMovesOnEscapeDrops)
{
    m_list.setCurrentCell(2, 1);
    Type("30");
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "30");
    // Tab commits V1's 30 and opens V2 in the same row, the next column.
    Press(Qt::Key_Tab);
    EXPECT_EQ(m_def.m_fNormalScale[chV1][2], 30.0);
    ASSERT_NE(Editor(), nullptr) << "the next cell is edited";
    EXPECT_EQ(m_list.currentColumn(), 2);
    Type("77");
    // Escape discards "77": V2 stays 0 and the change count stays 1.
    Press(Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(m_def.m_fNormalScale[chV2][2], 0.0);
    EXPECT_EQ(m_nChanges, 1);

    // Shift+Tab goes back, across the start of a row to the end of the one above.
    m_list.setCurrentCell(3, 1);
    // F2 opens the editor without changing the cell, so the Escape below commits nothing.
    Press(Qt::Key_F2);
    Press(Qt::Key_Backtab);
    EXPECT_EQ(m_list.currentRow(), 2);
    // Column 8 is the last channel, IN.
    EXPECT_EQ(m_list.currentColumn(), 8);
    Press(Qt::Key_Escape);
    EXPECT_EQ(m_nChanges, 1) << "an unchanged cell is no edit";
}

TEST_F(HarmonicCellEditingTest, ARefusedValueKeepsTheEditorOpenMarkedAndTold)
{
    // The whole definition is kept, so any stray write anywhere in it would fail the comparisons
    // below.
    const WaveformDefinition before = m_def;
    m_list.setCurrentCell(2, 1);
    Type("150");
    Press(Qt::Key_Return);
    ASSERT_NE(Editor(), nullptr);
    // The refusal marks the open editor with the same reason that is told with the cell's name.
    EXPECT_EQ(FieldProblem(Editor()), "The amplitude must be 0 to 100 % of full scale.");
    ASSERT_FALSE(m_told.isEmpty());
    // Row 2 is named Harmonic 3, since row 0 is the fundamental.
    EXPECT_EQ(m_told.back(), "Harmonic 3, V1: The amplitude must be 0 to 100 % of full scale.");
    EXPECT_EQ(m_def, before);
    EXPECT_EQ(m_nChanges, 0);
    Press(Qt::Key_Escape);
    EXPECT_EQ(m_def, before);
}

TEST_F(HarmonicCellEditingTest, NothingStartsWhileAnOperationRuns)
{
    m_bBusy = true;
    m_list.setCurrentCell(2, 1);
    Press(Qt::Key_F2);
    EXPECT_EQ(Editor(), nullptr);
    // Paste is refused while busy, as well as keyboard editing.
    EXPECT_FALSE(m_pEditing->Paste("5"));
    EXPECT_EQ(m_def.m_fNormalScale[chV1][2], 0.0);
}

// Three rows of eight channels, as a spreadsheet copies them, go in at the current cell in one
// step.
TEST_F(HarmonicCellEditingTest, PastesAThreeByEightBlockFromText)
{
    // The cell in row r and channel c holds the text r*10+c over its negation, e.g. "27/-27" for
    // row 2 and channel 7. Rows end in CRLF, as a spreadsheet copies them.
    QString text;
    for (int r = 0; r < 3; ++r) {
        QStringList cells;
        for (int c = 0; c < kChannelCount; ++c)
            cells << QStringLiteral("%1/%2").arg(r * 10 + c).arg(-(r * 10 + c));
        text += cells.join('\t') + "\r\n";
    }
    QApplication::clipboard()->setText(text);
    m_list.setCurrentCell(5, 1);
    Press(Qt::Key_V, Qt::ControlModifier);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < kChannelCount; ++c) {
            EXPECT_EQ(m_def.m_fNormalScale[c][5 + r], r * 10 + c) << r << " " << c;
            EXPECT_EQ(m_def.m_fNormalPhase[c][5 + r], -(r * 10 + c)) << r << " " << c;
        }
    }
    // Row 7, column 8 is the last cell of the block, IN of its third row.
    EXPECT_EQ(m_list.GetItemText(7, 8), QString::fromUtf8("27.0/-27.0\u00B0"));
    // The whole block counts as one change.
    EXPECT_EQ(m_nChanges, 1);
}

TEST_F(HarmonicCellEditingTest, ABlockWithABadCellOrThatDoesNotFitChangesNothing)
{
    // Each case is refused whole. A bad cell is named with its harmonic and channel: row 5 plus
    // one row is Harmonic 7, and column 1 plus one is V2. Three rows from row 48 run past the
    // 50th. Two columns from IN run past the last channel.
    const struct
    {
        int row;
        int column;
        const char* text;
        const char* told;
    } cases[] = {
        {5, 1, "1\t2\t3\n4\tabc\t6\n",
         "Nothing was pasted. Harmonic 7, V2: \"abc\": Enter the amplitude in percent of full "
         "scale, and the phase in degrees after a slash: 25/180."},
        {48, 1, "1\n2\n3\n",
         "Nothing was pasted. The 3 rows pasted do not fit below Harmonic 49: the list ends at "
         "Harmonic 50."},
        {5, 8, "1\t2\n",
         "Nothing was pasted. The block pasted is 2 channels wide and does not fit "
         "from IN: the list ends at IN."},
        {0, 1, "5/90\n",
         "Nothing was pasted. Fundamental, V1: \"5/90\": The fundamental takes its "
         "amplitude alone: the angles place it."},
    };
    const WaveformDefinition before = m_def;
    for (const auto& c : cases) {
        m_list.setCurrentCell(c.row, c.column);
        EXPECT_FALSE(m_pEditing->Paste(QString::fromUtf8(c.text))) << c.text;
        // QList::value gives an empty string instead of failing if nothing was told.
        EXPECT_EQ(m_told.value(m_told.size() - 1), QString::fromUtf8(c.told));
        EXPECT_EQ(m_def, before) << c.text;
    }
    EXPECT_EQ(m_nChanges, 0);
}

// What Copy puts on the clipboard for the selected rows is what Paste takes back.
TEST_F(HarmonicCellEditingTest, CopiedRowsPasteBackAsTheyWere)
{
    // Rows 3 and 4 get distinct values, then both rows are selected by selectRow and Shift+Down.
    m_def.m_fNormalScale[chI2][3] = 12.5;
    m_def.m_fNormalPhase[chI2][3] = -45.0;
    m_def.m_fNormalScale[chV1][4] = 3.0;
    FillHarmonicList(m_list, std::as_const(m_def).NormalTable());
    m_list.setCurrentCell(3, 0);
    m_list.selectRow(3);
    QTest::keyClick(&m_list, Qt::Key_Down, Qt::ShiftModifier);
    const QString copied = m_pEditing->CopySelection();
    // Two rows each end in a newline; 7 tabs per row separate 8 channel cells, so the label column
    // is not copied.
    EXPECT_EQ(copied.count('\n'), 2);
    EXPECT_EQ(copied.count('\t'), 14);
    m_list.setCurrentCell(20, 1);
    // Pasted at row 20, column 1, the two rows land on rows 20 and 21 in the same channels.
    ASSERT_TRUE(m_pEditing->Paste(copied));
    EXPECT_EQ(m_def.m_fNormalScale[chI2][20], 12.5);
    EXPECT_EQ(m_def.m_fNormalPhase[chI2][20], -45.0);
    EXPECT_EQ(m_def.m_fNormalScale[chV1][21], 3.0);
}

} // namespace
