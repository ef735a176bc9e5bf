/*
 * Checks the harmonic value dialog: its template title and labels, and values shown with two
 * decimals (three for amplitudes in scaler mode). On OK, the dialog returns the number in each
 * edit's text, so an untouched value comes back rounded as shown. A hidden phase row still returns
 * its values. An out-of-range or non-numeric entry marks its edit, disables OK and blocks
 * acceptance, and Cancel returns the values first set. The fixture's Open sets values, mode and
 * phase row visibility, then shows the dialog.
 */
#include "app/dialog_template.h"
#include "app/harmonic_value_dlg.h"

#include "qstring_printer.h"
#include "scratch_settings.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dialogs remember their geometry when they close.
const auto* const kSettings = UseScratchSettings();

// 0.125 and 0.375 are exact binary ties: shown as printf rounds them, to even.
const ChannelValues kAmplitudes{12.3456, 0.125, 100.0, -5.5, 1.0, 2.0004, 3.0, 99.999};
// 359.995 shows as 360.00, and that is what OK returns.
const ChannelValues kPhases{30.127, 0.375, 359.995, -120.0, 1.0, 2.0, 3.0, 4.0};
// Every value lies inside both ranges set below, so only the edit a case changes is invalid.
const ChannelValues kInRange{10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0};

class ValueDlgFixture : public ::testing::Test
{
protected:
    // The values are set before scaler mode, so the mode must reformat values already shown:
    // 12.3456 reads "12.346" in scaler mode.
    void Open(bool scaler, bool phaseHidden)
    {
        m_dlg.SetValues(kAmplitudes, kPhases);
        m_dlg.SetScalerMode(scaler);
        m_dlg.SetPhaseRowHidden(phaseHidden);
        m_dlg.show();
    }
    // The id tables map a channel index to its edit's control id.
    QLineEdit* Amplitude(int c) { return Edit(CHarmonicValueDlg::kAmplitudeEditIds[c]); }
    QLineEdit* Phase(int c) { return Edit(CHarmonicValueDlg::kPhaseEditIds[c]); }
    QLineEdit* Edit(int id) { return FindControl<QLineEdit>(&m_dlg, id); }
    QString LabelText(int id) { return FindControl<QLabel>(&m_dlg, id)->text(); }
    void Click(int id) { QTest::mouseClick(FindControl<QPushButton>(&m_dlg, id), Qt::LeftButton); }

    CHarmonicValueDlg m_dlg;
};

TEST_F(ValueDlgFixture, ShowsTheTemplate)
{
    Open(false, false);
    EXPECT_EQ(m_dlg.windowTitle(), "Harmonic Amplitude and Phase");
    EXPECT_EQ(m_dlg.objectName(), "130");
    EXPECT_EQ(LabelText(1202), "Amplitude");
    EXPECT_EQ(LabelText(1201), "(0-100%)");
    EXPECT_EQ(LabelText(1198), "Phase");
    EXPECT_EQ(LabelText(1199), "(degrees)");
    // Control 1 is the default button and accepts the dialog; control 2 rejects it.
    EXPECT_TRUE(FindControl<QPushButton>(&m_dlg, 1)->isDefault());
    for (int c = 0; c < kChannelCount; ++c) {
        ASSERT_NE(Amplitude(c), nullptr);
        ASSERT_NE(Phase(c), nullptr);
        EXPECT_TRUE(Phase(c)->isVisible());
    }
}

TEST_F(ValueDlgFixture, UntouchedValuesComeBackAsShown)
{
    Open(false, false);
    // 12.3456 shows as "12.35"; 99.999 shows as "100.00" and 2.0004 as "2.00", and OK returns
    // those rounded numbers.
    EXPECT_EQ(Amplitude(0)->text(), "12.35");
    EXPECT_EQ(Phase(0)->text(), "30.13");
    EXPECT_EQ(Phase(2)->text(), "360.00");
    EXPECT_EQ(Amplitude(1)->text(), "0.12");
    EXPECT_EQ(Phase(1)->text(), "0.38");
    Click(1);
    EXPECT_EQ(m_dlg.Amplitudes()[1], 0.12);
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_dlg.Amplitudes()[0], 12.35);
    EXPECT_EQ(m_dlg.Amplitudes()[5], 2.0);
    EXPECT_EQ(m_dlg.Amplitudes()[7], 100.0);
    EXPECT_EQ(m_dlg.Phases()[0], 30.13);
    EXPECT_EQ(m_dlg.Phases()[2], 360.0);
    EXPECT_EQ(m_dlg.Phases()[3], -120.0);
}

TEST_F(ValueDlgFixture, ScalerModeRelabelsAndShowsThreeDecimals)
{
    Open(true, false);
    EXPECT_EQ(LabelText(1202), "Scaler");
    EXPECT_EQ(LabelText(1201), "(Unity = 1.0)");
    EXPECT_EQ(Amplitude(0)->text(), "12.346");
    EXPECT_EQ(Amplitude(4)->text(), "1.000");
    // Phases keep two decimals in scaler mode.
    EXPECT_EQ(Phase(0)->text(), "30.13");
    Click(1);
    EXPECT_EQ(m_dlg.Amplitudes()[0], 12.346);
    EXPECT_EQ(m_dlg.Amplitudes()[5], 2.0);
    EXPECT_EQ(m_dlg.Phases()[0], 30.13);
}

TEST_F(ValueDlgFixture, HiddenPhaseRowStillReturnsItsValues)
{
    Open(false, true);
    for (int id : {1198, 1199})
        EXPECT_FALSE(FindControl<QWidget>(&m_dlg, id)->isVisible()) << id;
    for (int c = 0; c < kChannelCount; ++c)
        EXPECT_FALSE(Phase(c)->isVisible()) << c;
    EXPECT_TRUE(Amplitude(0)->isVisible());
    Click(1);
    // The hidden edits still hold the rounded text: 30.127 returns 30.13.
    EXPECT_EQ(m_dlg.Phases()[0], 30.13);
    EXPECT_EQ(m_dlg.Phases()[2], 360.0);
    EXPECT_EQ(m_dlg.Phases()[7], 4.0);
}

TEST_F(ValueDlgFixture, TypedNumbersAreTakenInEveryForm)
{
    Open(false, false);
    // Covers an exponent, leading and trailing spaces, a leading plus and a negative zero. Open
    // sets no range, so -2.5 is accepted here as an amplitude, although the range test refuses -1.
    const char* typed[] = {"1e2", "  -2.5", "+.25", "3.9999", "0", "7.5 ", "-0", "12"};
    const double read[] = {100.0, -2.5, 0.25, 3.9999, 0.0, 7.5, 0.0, 12.0};
    for (int c = 0; c < kChannelCount; ++c) {
        Amplitude(c)->setText(typed[c]);
        // Phases are filled in reverse, so each channel's two edits hold different texts.
        Phase(7 - c)->setText(typed[c]);
    }
    EXPECT_TRUE(FindControl<QPushButton>(&m_dlg, 1)->isEnabled());
    Click(1);
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    for (int c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(m_dlg.Amplitudes()[c], read[c]) << typed[c];
        EXPECT_EQ(m_dlg.Phases()[7 - c], read[c]) << typed[c];
    }
}

// Text, an empty box and a value outside the caller's range are refused as they are typed:
// the edit is marked with the reason, OK is disabled, and OK (or Enter) keeps the dialog open
// with nothing taken.
TEST_F(ValueDlgFixture, TextEmptyBoxesAndValuesOutOfRangeAreRefused)
{
    const struct
    {
        bool amplitude;
        const char* text;
        const char* problem;
    } cases[] = {
        {true, "abc", "V2 amplitude: enter a number."},
        {true, "", "V2 amplitude: enter a number."},
        {true, "1,5", "V2 amplitude: enter a number."},
        {true, "7.5%", "V2 amplitude: enter a number."},
        {true, "150", "V2 amplitude 150% is outside 0% to 100%."},
        {true, "-1", "V2 amplitude -1% is outside 0% to 100%."},
        {false, "1209", "V2 phase 1209\u00B0 is outside -327.68\u00B0 to 327.67\u00B0."},
        {false, "x", "V2 phase: enter a number."},
    };
    for (const auto& test : cases) {
        // A fresh dialog for each case, so no mark or disabled OK carries over from the case
        // before.
        CHarmonicValueDlg dialog;
        dialog.SetValues(kInRange, kInRange);
        dialog.SetAmplitudeRange({0.0, 100.0, "%"});
        dialog.SetPhaseRange({-327.68, 327.67, "\u00B0"});
        dialog.show();
        auto* edit =
            FindControl<QLineEdit>(&dialog, test.amplitude ? CHarmonicValueDlg::kAmplitudeEditIds[1]
                                                           : CHarmonicValueDlg::kPhaseEditIds[1]);
        auto* ok = FindControl<QPushButton>(&dialog, 1);
        edit->setText(test.text);
        EXPECT_EQ(edit->toolTip(), QString::fromUtf8(test.problem)) << test.text;
        EXPECT_FALSE(ok->isEnabled()) << test.text;
        // A direct accept() is refused too while an edit holds an invalid value.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << test.text;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << test.text;
        EXPECT_EQ(dialog.Amplitudes(), kInRange) << test.text;
        EXPECT_EQ(dialog.Phases(), kInRange) << test.text;

        // Valid text clears the mark and re-enables OK straight away, with no further action.
        edit->setText("50");
        EXPECT_TRUE(edit->toolTip().isEmpty()) << test.text;
        EXPECT_TRUE(ok->isEnabled()) << test.text;
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << test.text;
        EXPECT_EQ((test.amplitude ? dialog.Amplitudes() : dialog.Phases())[1], 50) << test.text;
    }
}

TEST_F(ValueDlgFixture, CancelConvertsNothing)
{
    Open(false, false);
    Amplitude(0)->setText("55");
    Phase(1)->setText("90");
    // Cancel discards both edited boxes.
    Click(2);
    EXPECT_EQ(m_dlg.result(), QDialog::Rejected);
    EXPECT_EQ(m_dlg.Amplitudes(), kAmplitudes);
    EXPECT_EQ(m_dlg.Phases(), kPhases);
}

} // namespace
