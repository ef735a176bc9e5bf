#include "app/dialog_template.h"
#include "app/subcycle_command.h"
#include "app/subcycle_dlg.h"
#include "modal_driver.h"

#include "qstring_printer.h"
#include "scratch_settings.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dialogs remember their geometry when they close.
const auto* const kSettings = UseScratchSettings();

QLineEdit* Edit(QWidget* dialog, int id)
{
    return FindControl<QLineEdit>(dialog, id);
}

QCheckBox* Box(QWidget* dialog, int channel)
{
    return FindControl<QCheckBox>(dialog, 1179 + channel);
}

void Click(QWidget* dialog, int id)
{
    QTest::mouseClick(FindControl<QPushButton>(dialog, id), Qt::LeftButton);
}

TEST(SubcycleDlg, ShowsTheBurstWithItsDecimals)
{
    WaveformDefinition def;
    def.m_wSubcycleChannelMask = 0x0105; // V1, V3 and a bit beyond the channels
    CSubcycleDlg dialog;
    FillSubcycleDialog(dialog, def);
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "Subcycle Transient");
    EXPECT_EQ(dialog.objectName(), "134");
    const char* shown[] = {"1000.0", "30.0", "0.500", "3.500", "0.000"};
    for (int field = 0; field < CSubcycleDlg::kFieldCount; ++field)
        EXPECT_EQ(Edit(&dialog, 1213 + field)->text(), shown[field]) << field;
    for (int c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(Box(&dialog, c)->text(), kChannelNames[c]);
        EXPECT_EQ(Box(&dialog, c)->isChecked(), c == chV1 || c == chV3) << c;
    }
}

TEST(SubcycleDlg, OkWithoutChangesRoundsAndClearsHighMaskBits)
{
    WaveformDefinition def;
    def.m_fSubcycleFrequency = 1234.56;
    def.m_fSubcycleAmplitude = 30.04;
    def.m_fSubcycleDuration = 0.12345;
    def.m_fSubcycleDelay = 3.5004;
    def.m_fSubcycleDecay = 0.0006;
    def.m_wSubcycleChannelMask = 0xFF81;
    WaveformDefinition expected = def;
    expected.m_fSubcycleFrequency = 1234.6;
    expected.m_fSubcycleAmplitude = 30.0;
    expected.m_fSubcycleDuration = 0.123;
    expected.m_fSubcycleDelay = 3.5;
    expected.m_fSubcycleDecay = 0.001;
    expected.m_wSubcycleChannelMask = 0x0081;

    CModalDriver driver([](QWidget* dialog) { Click(dialog, 1); });
    EXPECT_TRUE(RunSubcycleCommand(nullptr, def));
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(def.m_fSubcycleFrequency, expected.m_fSubcycleFrequency);
    EXPECT_EQ(def.m_fSubcycleAmplitude, expected.m_fSubcycleAmplitude);
    EXPECT_EQ(def.m_fSubcycleDuration, expected.m_fSubcycleDuration);
    EXPECT_EQ(def.m_fSubcycleDelay, expected.m_fSubcycleDelay);
    EXPECT_EQ(def.m_fSubcycleDecay, expected.m_fSubcycleDecay);
    EXPECT_EQ(def.m_wSubcycleChannelMask, expected.m_wSubcycleChannelMask);
    EXPECT_EQ(def.m_fNormalScale, expected.m_fNormalScale);
    EXPECT_EQ(def.m_fFrequency, expected.m_fFrequency);
}

TEST(SubcycleDlg, ReadsTypedTextLenientlyAndTheBoxesAsTheMask)
{
    WaveformDefinition def;
    CModalDriver driver([](QWidget* dialog) {
        Edit(dialog, 1213)->setText(" 850.25 Hz");
        Edit(dialog, 1214)->setText("abc");
        Edit(dialog, 1215)->setText("1,5");
        Edit(dialog, 1216)->setText("2e1");
        Edit(dialog, 1217)->setText("-0.5");
        Box(dialog, chI2)->setChecked(true);
        Box(dialog, chIN)->setChecked(true);
        Click(dialog, 1);
    });
    EXPECT_TRUE(RunSubcycleCommand(nullptr, def));
    EXPECT_EQ(def.m_fSubcycleFrequency, 850.25);
    EXPECT_EQ(def.m_fSubcycleAmplitude, 0.0);
    EXPECT_EQ(def.m_fSubcycleDuration, 1.0);
    EXPECT_EQ(def.m_fSubcycleDelay, 20.0);
    EXPECT_EQ(def.m_fSubcycleDecay, -0.5);
    EXPECT_EQ(def.m_wSubcycleChannelMask, (1 << chI2) | (1 << chIN));
}

TEST(SubcycleDlg, CancelChangesNothing)
{
    WaveformDefinition def;
    def.m_fSubcycleDuration = 0.12345;
    def.m_wSubcycleChannelMask = 0xFF00;
    const WaveformDefinition before = def;
    CModalDriver driver([](QWidget* dialog) {
        Edit(dialog, 1213)->setText("5");
        Box(dialog, chV1)->setChecked(true);
        Click(dialog, 2);
    });
    EXPECT_FALSE(RunSubcycleCommand(nullptr, def));
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(def.m_fSubcycleFrequency, before.m_fSubcycleFrequency);
    EXPECT_EQ(def.m_fSubcycleDuration, before.m_fSubcycleDuration);
    EXPECT_EQ(def.m_wSubcycleChannelMask, before.m_wSubcycleChannelMask);
}

} // namespace
