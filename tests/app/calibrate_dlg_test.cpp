/*
 * Tests the calibration dialog against a sample table. They cover how it shows amplitudes, phases
 * and offsets, how Reset followed by Cancel or OK decides what reaches the caller, how a
 * double-click on a list row edits one slot through the value dialog, and how offsets and values
 * beyond what the generator holds are refused while the dialog stays open. The fixture gives its
 * dialog the sample table and a message-box hook that only records each text, so refusals are
 * checked without a modal box. Modal runs go through CModalDriver, whose callback is handed the
 * open dialog and works its controls.
 */
#include "app/calibrate_dlg.h"
#include "app/dialog_template.h"
#include "app/harmonic_value_dlg.h"
#include "app/string_table.h"
#include "app/value_list.h"
#include "modal_driver.h"

#include "qstring_printer.h"
#include "scratch_settings.h"
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dialogs remember their geometry when they close.
const auto* const kSettings = UseScratchSettings();

// Offset edits are numbered from 1200, one per channel in channel order, matching the calibration
// form's tab order of 1200 to 1207.
QLineEdit* OffsetEdit(QWidget* dialog, int channel)
{
    return FindControl<QLineEdit>(dialog, 1200 + channel);
}

// Presses the button found by control number with a real mouse event, so the dialog's own click
// handling runs. Here 1 is OK, 2 is Cancel and 1208 is Reset Cal Data.
void Click(QWidget* dialog, int id)
{
    QTest::mouseClick(FindControl<QPushButton>(dialog, id), Qt::LeftButton);
}

// A calibration as a generator might hold it: nothing neutral, nothing default.
CalibrationTable SampleTable()
{
    CalibrationTable cal;
    for (int c = 0; c < kChannelCount; ++c) {
        // The offset is 10 × c − 35, so channel 0 gets −35 and channel 3 gets −5. Channel 0 is
        // therefore non-zero, and the Reset test can see it become 0.
        cal.m_nOffset[c] = 10 * c - 35;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            // The amplitude is c + 0.5 + slot / 100, so slot 3 of channel 7 holds 7.53 and each
            // channel's values differ from the next channel's by exactly 1.
            cal.m_fAmplitude[c][slot] = 0.5 + 0.01 * slot + c;
            // The phase falls 0.25 per slot, so slot 0 holds −0.0 (a negative zero) and slot 3
            // holds −0.75.
            cal.m_fPhase[c][slot] = -0.25 * slot;
        }
    }
    return cal;
}

class CalibrateFixture : public ::testing::Test
{
protected:
    CalibrateFixture()
    {
        m_dlg.SetTable(SampleTable());
        // The hook stands in for the message box, so a refusal only appends its text and the tests
        // read m_messages instead of dismissing a modal box.
        m_dlg.SetMessageBox([this](QWidget*, const QString& text) { m_messages << text; });
    }

    // Control 1187 is the calibration list: a name column followed by one column per channel.
    CValueList* List() { return FindControl<CValueList>(&m_dlg, 1187); }

    CalibrateDlg m_dlg;
    QStringList m_messages;
};

TEST_F(CalibrateFixture, ShowsTheCopyInTheListAndOffsetEdits)
{
    m_dlg.show();
    EXPECT_EQ(m_dlg.windowTitle(), "Calibrate");
    EXPECT_EQ(m_dlg.findChild<QGroupBox*>()->title(), "Amplitude and Phase Calibration");
    EXPECT_EQ(FindControl<QPushButton>(&m_dlg, 1208)->text(), "Reset Cal Data");
    CValueList* list = List();
    ASSERT_NE(list, nullptr);
    // There are 50 rows, Fundamental and then Harmonic 2 to Harmonic 50, although the table holds
    // further slots (the Reset test reads slot 63).
    ASSERT_EQ(list->rowCount(), 50);
    ASSERT_EQ(list->Columns(), 9);
    for (int column = 0; column < 9; ++column)
        EXPECT_GE(list->columnWidth(column), 80); // wider where the font needs it
    EXPECT_EQ(list->GetItemText(0, 0), "Fundamental");
    EXPECT_EQ(list->GetItemText(49, 0), "Harmonic 50");
    // -0.25 x 0 is a negative zero, which printf shows with its sign.
    EXPECT_EQ(list->GetItemText(0, 1), QString::fromUtf8("0.500 / -0.0\u00B0"));
    // Row 3, column 8 is channel 7, slot 3. Its amplitude 7 + 0.5 + 0.03 = 7.53 is shown to three
    // places, and its phase −0.75 to one place as −0.8.
    EXPECT_EQ(list->GetItemText(3, 8), QString::fromUtf8("7.530 / -0.8\u00B0"));
    // No cell has a font of its own at first; the double-click test checks that an edited cell
    // still has none.
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 9; ++column)
            ASSERT_EQ(list->GetCellFont(row, column), nullptr) << row << "," << column;

    // The offset labels have no numbers, so they are gathered by text. The eight "counts" labels
    // are one per offset edit.
    QStringList labels;
    for (const QLabel* label : m_dlg.findChildren<QLabel*>())
        labels << label->text();
    for (int c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(OffsetEdit(&m_dlg, c)->text(), QString::number(10 * c - 35));
        EXPECT_TRUE(labels.contains(QString::fromLatin1(kChannelNames[c]) + " Offset"));
    }
    EXPECT_EQ(labels.count("counts"), 8);
}

TEST_F(CalibrateFixture, ResetThenCancelChangesNothing)
{
    CalibrationTable cal = SampleTable();
    // The callback runs while RunCalibrateDialog's modal loop is open. Reset shows channel 0's
    // default offset of 0, then Cancel closes the dialog.
    CModalDriver driver([](QWidget* dialog) {
        Click(dialog, 1208);
        EXPECT_EQ(OffsetEdit(dialog, 0)->text(), "0");
        Click(dialog, 2);
    });
    // Cancel returns false and leaves the caller's table exactly as passed in, even though Reset
    // had changed the dialog's copy.
    EXPECT_FALSE(RunCalibrateDialog(nullptr, cal));
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(cal, SampleTable());
}

TEST_F(CalibrateFixture, ResetThenOkGivesTheDefaultTable)
{
    CalibrationTable cal = SampleTable();
    CModalDriver driver([](QWidget* dialog) {
        OffsetEdit(dialog, 3)->setText("77"); // lost: Reset reloads the edits
        Click(dialog, 1208);
        Click(dialog, 1);
    });
    // OK after Reset returns true and writes the default table back into cal, which also discards
    // the 77 typed before Reset.
    EXPECT_TRUE(RunCalibrateDialog(nullptr, cal));

    // Expected default factor and phase correction for chosen slots, one pair for voltage channels
    // and one for current channels. Slots from 50 up hold factor 1 with the same corrections as
    // the harmonics; only slot 0 has different corrections.
    const struct
    {
        int slot;
        double voltageFactor, voltageCorrection, currentFactor, currentCorrection;
    } rows[] = {
        {0, 1.000, 0, 1.013, -32},     {1, 1.000, -12, 1.190, -26},  {6, 1.038, -12, 2.631, -19},
        {10, 1.163, -12, 4.000, -16},  {23, 1.765, -12, 6.800, -14}, {43, 3.050, -12, 10.000, -14},
        {49, 3.500, -12, 11.200, -14}, {50, 1.000, -12, 1.000, -14}, {63, 1.000, -12, 1.000, -14},
    };
    for (int c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(cal.m_nOffset[c], 0);
        // Channels up to and including chVN take the voltage values, the rest take the current
        // values.
        const bool voltage = c <= chVN;
        for (const auto& row : rows) {
            EXPECT_EQ(cal.m_fAmplitude[c][row.slot],
                      voltage ? row.voltageFactor : row.currentFactor)
                << kChannelNames[c] << " slot " << row.slot;
            EXPECT_EQ(cal.m_fPhase[c][row.slot],
                      voltage ? row.voltageCorrection : row.currentCorrection)
                << kChannelNames[c] << " slot " << row.slot;
        }
    }
}

TEST_F(CalibrateFixture, FundamentalRowEditsFactorAndCorrection)
{
    m_dlg.show();
    // Double-clicking row 0 opens the value dialog for the fundamental. Its amplitude label reads
    // Scaler, and edits 1189 and 1190 hold channel V1's factor and correction, which the callback
    // overwrites before accepting.
    CModalDriver driver([](QWidget* dialog) {
        EXPECT_EQ(FindControl<QLabel>(dialog, 1202)->text(), "Scaler");
        EXPECT_EQ(FindControl<QLineEdit>(dialog, 1189)->text(), "0.500");
        QLineEdit* phase = FindControl<QLineEdit>(dialog, 1190);
        EXPECT_TRUE(phase->isVisible());
        FindControl<QLineEdit>(dialog, 1189)->setText("1.0126");
        phase->setText("-5.55");
        qobject_cast<QDialog*>(dialog)->accept();
    });
    // The signal is emitted directly, so the list's double-click handling runs without a real
    // mouse event.
    emit List()->RowDoubleClicked(0);
    ASSERT_TRUE(driver.Ran());
    // Accepting the value dialog writes straight into the calibration dialog's copy, before its
    // own OK is pressed.
    EXPECT_EQ(m_dlg.Table().m_fAmplitude[chV1][0], 1.0126);
    EXPECT_EQ(m_dlg.Table().m_fPhase[chV1][0], -5.55);
    // Only V1's cells change; V2's slot 0 keeps its sample value of 0.5 + 1 = 1.5.
    EXPECT_EQ(m_dlg.Table().m_fAmplitude[chV2][0], 1.5);
    // The cell is redrawn at once. 1.0126 shows as 1.013, and −5.55, whose nearest double lies
    // just above it, shows as −5.5.
    EXPECT_EQ(List()->GetItemText(0, 1), QString::fromUtf8("1.013 / -5.5\u00B0"));
    EXPECT_EQ(List()->GetCellFont(0, 1), nullptr);

    Click(&m_dlg, 1);
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_dlg.Table().m_fPhase[chV1][0], -5.55);
}

TEST_F(CalibrateFixture, OffsetThatIsNotAnIntegerKeepsTheDialogOpen)
{
    m_dlg.show();
    m_dlg.activateWindow();
    // Trailing letters, empty text, a decimal and bare letters are each refused as an integer.
    for (const char* text : {"12abc", "", "1.5", "abc"}) {
        m_messages.clear();
        OffsetEdit(&m_dlg, 3)->setText(text);
        Click(&m_dlg, 1);
        EXPECT_EQ(m_messages, QStringList{"Enter an integer."}) << text;
        EXPECT_TRUE(m_dlg.isVisible()) << text;
        // Focus goes back to the refused edit so the operator can correct it straight away.
        EXPECT_EQ(m_dlg.focusWidget(), OffsetEdit(&m_dlg, 3)) << text;
    }
    // None of the refused OK presses changed the table.
    EXPECT_EQ(m_dlg.Table(), SampleTable());

    // Surrounding spaces are accepted and trimmed, so −12 is stored.
    OffsetEdit(&m_dlg, 3)->setText(" -12 ");
    Click(&m_dlg, 1);
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_dlg.Table().m_nOffset[3], -12);
}

TEST_F(CalibrateFixture, ValuesTheBlockCannotHoldAreRefusedAndNamed)
{
    // Each case spoils one value, either the text typed into V1's offset edit or one table cell.
    // OK must refuse it with a two-line message whose second line names the value and its limit.
    const struct
    {
        const char* what;
        std::function<void(CalibrationTable&)> spoil;
        QString offsetText;
        QString named; // in the dialog's own words, with what to do
    } cases[] = {
        {"offset beyond 16 bits", [](CalibrationTable&) {}, "40000",
         "V1 Offset 40000 counts is above the highest the generator holds, 32767 counts."},
        {"offset read back as absent", [](CalibrationTable&) {}, "-1",
         "V1 Offset -1 counts is stored as the word the generator reads as \"no value\", so it "
         "cannot be kept: use 0 or -2 counts."},
        {"factor beyond 32.767", [](CalibrationTable& cal) { cal.m_fAmplitude[chI2][4] = 40.0; },
         "0",
         "Calibration I2 Harmonic 5 scaler 40 is above the highest the generator holds, 32.767."},
        {"correction beyond -32.768", [](CalibrationTable& cal) { cal.m_fPhase[chVN][0] = -33.0; },
         "0",
         "Calibration VN Fundamental phase correction -33\u00B0 is below the lowest the generator "
         "holds, -32.768\u00B0."},
    };
    for (const auto& c : cases) {
        CalibrationTable cal = SampleTable();
        // Only the two offset cases leave the table untouched; the text they type is what gets
        // refused.
        c.spoil(cal);
        CalibrateDlg dialog;
        dialog.SetTable(cal);
        QStringList messages;
        dialog.SetMessageBox([&messages](QWidget*, const QString& text) { messages << text; });
        dialog.show();
        OffsetEdit(&dialog, 0)->setText(c.offsetText);
        Click(&dialog, 1);

        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_TRUE(messages[0].startsWith(Strings::kCalibrationDoesNotFit)) << c.what;
        // Exactly one newline: a heading that starts with kCalibrationDoesNotFit, then one named
        // value.
        EXPECT_EQ(messages[0].count('\n'), 1) << c.what << ": " << messages[0].toStdString();
        EXPECT_EQ(messages[0].section('\n', 1), c.named) << c.what;
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        // A refusal leaves both the table and the typed offset text exactly as they were.
        EXPECT_EQ(dialog.Table(), cal) << c.what;
        EXPECT_EQ(OffsetEdit(&dialog, 0)->text(), c.offsetText) << c.what;
    }
}

TEST_F(CalibrateFixture, OffsetsAtTheLimitsOfAWordAreAccepted)
{
    m_dlg.show();
    // −32768 and 32767 are the ends of a signed 16-bit word, and both are kept. Inside that range
    // only −1 is refused, as the previous test shows.
    OffsetEdit(&m_dlg, 0)->setText("-32768");
    OffsetEdit(&m_dlg, 7)->setText("32767");
    Click(&m_dlg, 1);
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_dlg.Table().m_nOffset[0], -32768);
    EXPECT_EQ(m_dlg.Table().m_nOffset[7], 32767);
}

} // namespace
