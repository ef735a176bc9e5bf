// The value, subcycle and calibration dialogs on any screen: they are laid out and resizable,
// every control fits inside them and no caption is cut on a small screen or with a large
// font, the calibration list shows every channel at the size it opens at, and each dialog opens
// again at the size and place it was left at.
#include "app/calibrate_dlg.h"
#include "app/dialog_template.h"
#include "app/harmonic_list.h"
#include "app/harmonic_value_dlg.h"
#include "app/subcycle_dlg.h"
#include "app/value_list.h"
#include "app/window_geometry.h"
#include "qstring_printer.h"
#include "qtshared/program_settings.h"
#include "window_checks.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

CalibrationTable WidestCalibration()
{
    CalibrationTable cal;
    for (int c = 0; c < kChannelCount; ++c) {
        cal.m_nOffset[c] = -32768;
        cal.m_fAmplitude[c].fill(kWidestCalibrationValue);
        cal.m_fPhase[c].fill(kWidestCalibrationValue);
    }
    return cal;
}

ChannelValues Filled(double value)
{
    ChannelValues values{};
    values.fill(value);
    return values;
}

struct DialogCase
{
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
};

// Each dialog filled with the widest values it shows.
std::vector<DialogCase> Dialogs()
{
    return {
        {"value dialog",
         [] {
             auto dialog = std::make_unique<CHarmonicValueDlg>();
             dialog->SetValues(Filled(100.0), Filled(kWidestPresetValue));
             return dialog;
         }},
        {"value dialog, scalers",
         [] {
             auto dialog = std::make_unique<CHarmonicValueDlg>();
             dialog->SetScalerMode(true);
             dialog->SetValues(Filled(kWidestCalibrationValue), Filled(kWidestPresetValue));
             return dialog;
         }},
        {"subcycle dialog",
         [] {
             auto dialog = std::make_unique<CSubcycleDlg>();
             for (int field = 0; field < CSubcycleDlg::kFieldCount; ++field)
                 dialog->SetText(static_cast<CSubcycleDlg::Field>(field), "1234.567");
             return dialog;
         }},
        {"calibration dialog",
         [] {
             auto dialog = std::make_unique<CalibrateDlg>();
             dialog->SetTable(WidestCalibration());
             return dialog;
         }},
    };
}

// A screen as the operator has it: its free area and the font the system gives.
struct Screen
{
    const char* what;
    QSize available;
    double fontScale;
};

const Screen kScreens[] = {
    {"1280x720", QSize(1280, 720) - QSize(0, 40), 1.0},
    {"1920x1200 at scale factor 2", QSize(960, 600) - QSize(0, 40), 1.0},
    {"font at 144 dpi without scaling", QSize(1920, 1200) - QSize(0, 40), 1.5},
};

// The controls the operator reads or works with: the dialog's shown children and those inside
// its group frames, less the parts Qt makes.
std::vector<QWidget*> ShownControls(QDialog& dialog)
{
    std::vector<QWidget*> controls;
    for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->objectName().startsWith(u"qt_") || !child->isVisibleTo(&dialog))
            continue;
        controls.push_back(child);
        if (qobject_cast<QGroupBox*>(child) != nullptr)
            for (QWidget* inside :
                 child->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (inside->isVisibleTo(&dialog))
                    controls.push_back(inside);
    }
    return controls;
}

// Nothing cut, nothing outside the dialog, nothing over another control.
void ExpectReadable(QDialog& dialog, const std::string& what)
{
    const std::vector<QWidget*> controls = ShownControls(dialog);
    int captions = 0;
    for (QWidget* widget : controls) {
        const std::string name = what + ": " + widget->metaObject()->className() + " " +
                                 widget->objectName().toStdString() + " " +
                                 std::to_string(CaptionWidth(widget));
        const QRect place(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(dialog.rect().contains(place)) << name;
        if (CaptionWidth(widget) > 0) {
            ++captions;
            EXPECT_GE(widget->width(), CaptionWidth(widget)) << name;
        }
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            // The text, its frame and the margins Qt keeps inside it.
            EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8)
                << name << " \"" << edit->text().toStdString() << "\"";
        }
        for (QWidget* other : controls)
            if (other != widget && other->parentWidget() == widget->parentWidget()) {
                EXPECT_FALSE(widget->geometry().intersects(other->geometry()))
                    << name << " over " << other->objectName().toStdString();
            }
    }
    EXPECT_GT(captions, 3) << what;
}

class DialogLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir m_settings; // no size is remembered from elsewhere
};

// Every dialog is laid out: it can be made larger and smaller than it opens.
TEST_F(DialogLayout, EveryDialogIsResizable)
{
    for (const DialogCase& dialogCase : Dialogs()) {
        const std::unique_ptr<QDialog> dialog = dialogCase.make();
        dialog->show();
        Settle();
        EXPECT_NE(dialog->minimumSize(), dialog->maximumSize()) << dialogCase.what;
        EXPECT_NE(dialog->layout(), nullptr) << dialogCase.what;
        const QSize larger = dialog->size() + QSize(200, 100);
        dialog->resize(larger);
        Settle();
        EXPECT_EQ(dialog->size(), larger) << dialogCase.what;
    }
}

// On each screen the dialog opens inside the screen's free area, no smaller than it must be;
// at that size and at the smallest it allows, everything is whole and in view.
TEST_F(DialogLayout, OnEveryScreenEveryCaptionIsWholeAndInView)
{
    for (const Screen& screen : kScreens)
        for (const DialogCase& dialogCase : Dialogs()) {
            const std::string what = std::string(dialogCase.what) + ", " + screen.what;
            const std::unique_ptr<QDialog> dialog = dialogCase.make();
            QFont font = QApplication::font();
            font.setPointSizeF(font.pointSizeF() * screen.fontScale);
            dialog->setFont(font);
            dialog->show();
            Settle();
            const QSize opening = OpeningSize(dialog->sizeHint(), screen.available);
            EXPECT_LE(dialog->minimumSize().width(), screen.available.width()) << what;
            EXPECT_LE(dialog->minimumSize().height(), screen.available.height()) << what;
            dialog->resize(opening);
            Settle();
            ExpectReadable(*dialog, what + ", opening size");
            dialog->resize(dialog->minimumSize());
            Settle();
            ExpectReadable(*dialog, what + ", smallest size");
        }
}

// At the size it opens at on a 1280x720 screen, the calibration list shows V1 to IN without
// scrolling; made narrower, it scrolls sideways with its row labels in view.
TEST_F(DialogLayout, TheCalibrationListShowsEveryChannelAtItsOpeningSize)
{
    CalibrateDlg dialog;
    dialog.SetTable(WidestCalibration());
    dialog.show();
    Settle();
    dialog.resize(OpeningSize(dialog.sizeHint(), kScreens[0].available));
    Settle();
    auto* list = FindControl<CValueList>(&dialog, CalibrateDlg::IDC_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(WholeColumnsShown(*list), 9);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_GE(list->height(), 300) << "rows to work with";

    dialog.resize(dialog.width() - 300, dialog.height());
    Settle();
    EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    Settle();
    EXPECT_TRUE(list->FrozenColumn()->isVisible());
    EXPECT_EQ(list->FrozenColumn()->x(), list->viewport()->x());
    EXPECT_LE(list->columnViewportPosition(8) + list->columnWidth(8), list->viewport()->width());
}

// Closed by OK or Cancel, a dialog opens again at the size and place it had.
TEST_F(DialogLayout, EachDialogOpensAgainWhereItWasLeft)
{
    for (const DialogCase& dialogCase : Dialogs()) {
        QRect left;
        {
            const std::unique_ptr<QDialog> dialog = dialogCase.make();
            dialog->show();
            Settle();
            dialog->resize(dialog->size() + QSize(90, 50));
            dialog->move(70, 60);
            Settle();
            left = dialog->geometry();
            QTest::mouseClick(FindControl<QPushButton>(dialog.get(), 2), Qt::LeftButton);
            ASSERT_FALSE(dialog->isVisible()) << dialogCase.what;
        }
        const std::unique_ptr<QDialog> again = dialogCase.make();
        again->show();
        Settle();
        EXPECT_EQ(again->geometry(), left) << dialogCase.what;
    }
}

// A dialog closed before it was ever shown has no size or place to keep: the next one opens at
// the size its contents ask for.
TEST_F(DialogLayout, ADialogNeverShownRemembersNothing)
{
    for (const DialogCase& dialogCase : Dialogs()) {
        dialogCase.make()->reject();
        EXPECT_TRUE(ProgramSettings().allKeys().isEmpty()) << dialogCase.what;
        const std::unique_ptr<QDialog> shown = dialogCase.make();
        shown->show();
        Settle();
        EXPECT_EQ(shown->size(),
                  OpeningSize(shown->sizeHint(), shown->screen()->availableGeometry().size()))
            << dialogCase.what;
    }
}

} // namespace
