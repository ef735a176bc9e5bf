/*
 * Checks the About box with no link: its title, object name, opening firmware text, version label
 * and icon, and that without a master its timer, found by control id 100, keeps ticking while the
 * text stays unchanged, and that accepting the dialog stops the timer.
 */
#include "app/about_dlg.h"
#include "app/dialog_template.h"

#include "qstring_printer.h"
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString LabelText(const QWidget* dialog, int id)
{
    return FindControl<QLabel>(dialog, id)->text();
}

TEST(AboutDlg, ShowsTheVersionsAndItsIcon)
{
    CAboutDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "About Quarvex");
    EXPECT_EQ(dialog.objectName(), "100");
    EXPECT_EQ(LabelText(&dialog, 1209), "Connect Quarvex to get firmware version information.");
    QStringList labels;
    bool hasIcon = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        labels << label->text();
        hasIcon = hasIcon || !label->pixmap().isNull();
    }
    EXPECT_TRUE(labels.contains("Quarvex Version 1.18"));
    EXPECT_TRUE(hasIcon);
    EXPECT_FALSE(dialog.windowIcon().isNull());
}

TEST(AboutDlg, WithoutAMasterItTicksAndSendsNothing)
{
    CAboutDlg dialog;
    dialog.show();
    EXPECT_TRUE(dialog.TimerRunning());
    QSignalSpy ticks(FindControl<QTimer>(&dialog, 100), &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&ticks] { return ticks.count() >= 5; }, 5000));
    EXPECT_EQ(dialog.VersionText(), "Connect Quarvex to get firmware version information.");
    dialog.accept();
    EXPECT_FALSE(dialog.TimerRunning());
}

} // namespace
