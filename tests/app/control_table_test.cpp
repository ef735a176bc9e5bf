// The tables that describe the dialogs' controls: every entry makes exactly one control of its
// kind with its name, caption and place (its template rectangle, or in the main window a place
// in its layouts), nothing else is made, the tab order is the table's,
// and a table with an identifier twice or without a control the code needs is caught.
#include "app/about_dlg.h"
#include "app/calibrate_dlg.h"
#include "app/dialog_template.h"
#include "app/graph_view.h"
#include "app/harmonic_value_dlg.h"
#include "app/main_dialog.h"
#include "app/subcycle_dlg.h"
#include "app/value_list.h"
#include "offline_main_dialog.h"
#include "qstring_printer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSplitter>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct DialogCase
{
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
    std::span<const ControlSpec> table;
    bool laidOut = false; // placed by Qt layouts rather than by the template's rectangles
};

bool IsLabel(const QWidget* widget, Qt::Alignment alignment)
{
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr && (label->alignment() & Qt::AlignHorizontal_Mask) == alignment &&
           label->frameShape() == QFrame::NoFrame && label->pixmap().isNull();
}

bool IsEdit(const QWidget* widget, bool readOnly)
{
    const auto* edit = qobject_cast<const QLineEdit*>(widget);
    return edit != nullptr && edit->isReadOnly() == readOnly;
}

bool IsOfKind(const QWidget* widget, ControlKind kind)
{
    switch (kind) {
    case ControlKind::kStatic:
        return IsLabel(widget, Qt::AlignLeft);
    case ControlKind::kStaticRight:
        return IsLabel(widget, Qt::AlignRight);
    case ControlKind::kStaticCentre:
        return IsLabel(widget, Qt::AlignHCenter);
    case ControlKind::kStatusLine: {
        const auto* label = qobject_cast<const QLabel*>(widget);
        return label != nullptr && label->frameShadow() == QFrame::Sunken;
    }
    case ControlKind::kIcon: {
        const auto* label = qobject_cast<const QLabel*>(widget);
        return label != nullptr && !label->pixmap().isNull();
    }
    case ControlKind::kGroup:
        return qobject_cast<const QGroupBox*>(widget) != nullptr;
    case ControlKind::kButton:
        return qobject_cast<const QPushButton*>(widget) != nullptr;
    case ControlKind::kEdit:
        return IsEdit(widget, false);
    case ControlKind::kReadOnlyEdit:
        return IsEdit(widget, true) && widget->focusPolicy() == Qt::NoFocus;
    case ControlKind::kCheckBox:
        return qobject_cast<const QCheckBox*>(widget) != nullptr;
    case ControlKind::kRadio:
        return qobject_cast<const QRadioButton*>(widget) != nullptr;
    case ControlKind::kComboBox:
        return qobject_cast<const QComboBox*>(widget) != nullptr;
    case ControlKind::kList:
        return qobject_cast<const CValueList*>(widget) != nullptr;
    case ControlKind::kGraph:
        return qobject_cast<const CGraphView*>(widget) != nullptr;
    case ControlKind::kProgress:
        return qobject_cast<const QProgressBar*>(widget) != nullptr;
    }
    return false;
}

QString Caption(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return {};
}

QString ExpectedName(const ControlSpec& spec)
{
    if (spec.id != 0)
        return ControlName(spec.id);
    return spec.name != nullptr ? QString::fromLatin1(spec.name) : QString();
}

bool LayoutHolds(const QLayout* layout, const QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget ||
            (item->layout() != nullptr && LayoutHolds(item->layout(), widget)))
            return true;
    }
    return false;
}

bool IsInLayout(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    if (parent == nullptr)
        return false;
    if (const auto* splitter = qobject_cast<const QSplitter*>(parent))
        return splitter->indexOf(const_cast<QWidget*>(widget)) >= 0;
    return parent->layout() != nullptr && LayoutHolds(parent->layout(), widget);
}

// A graph covers its frame and a legend strip below it; every other control its rectangle.
bool IsAtTemplatePlace(const QWidget* widget, const ControlSpec& spec)
{
    const QRect rect = DialogUnitRect(spec.x, spec.y, spec.width, spec.height);
    if (const auto* graph = qobject_cast<const CGraphView*>(widget))
        return graph->pos() == rect.topLeft() && graph->FrameSize() == rect.size();
    return widget->geometry() == rect;
}

// Laid out, every control the operator sees sits in a layout; one never shown may keep its
// template rectangle.
bool IsPlaced(const QWidget* widget, const ControlSpec& spec, bool laidOut)
{
    if (!laidOut)
        return IsAtTemplatePlace(widget, spec);
    return IsInLayout(widget) || ((spec.options & kHidden) && IsAtTemplatePlace(widget, spec));
}

bool IsDefaultButton(const QWidget* widget)
{
    const auto* button = qobject_cast<const QPushButton*>(widget);
    return button != nullptr && button->isDefault();
}

bool Matches(const QWidget* widget, const ControlSpec& spec, bool laidOut)
{
    return widget->objectName() == ExpectedName(spec) && IsOfKind(widget, spec.kind) &&
           Caption(widget) == QString::fromUtf8(spec.caption) && IsPlaced(widget, spec, laidOut) &&
           (widget->isHidden() || (spec.options & kHidden) == 0) &&
           (IsDefaultButton(widget) == ((spec.options & kDefaultButton) != 0));
}

std::string Describe(const ControlSpec& spec)
{
    return std::to_string(spec.id) + " \"" + spec.caption + "\"";
}

// What only arranges: the scrolling body, the splitter and its handles, plain panes, and the
// parts Qt makes inside a scroll area.
bool IsArrangement(const QWidget* widget)
{
    return qobject_cast<const QScrollArea*>(widget) != nullptr ||
           qobject_cast<const QSplitter*>(widget) != nullptr ||
           qobject_cast<const QSplitterHandle*>(widget) != nullptr ||
           qobject_cast<const QSizeGrip*>(widget) != nullptr ||
           qobject_cast<const QScrollBar*>(widget) != nullptr ||
           widget->objectName().startsWith(u"qt_") ||
           widget->metaObject() == &QWidget::staticMetaObject;
}

// The controls of a dialog: its children, and in a laid-out one also those inside the
// arrangement widgets and the group frames.
void CollectControls(const QWidget& parent, bool laidOut, QList<QWidget*>& controls)
{
    for (QWidget* child : parent.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool arranges = laidOut && IsArrangement(child);
        if (!arranges)
            controls << child;
        if (arranges || (laidOut && qobject_cast<QGroupBox*>(child) != nullptr))
            CollectControls(*child, laidOut, controls);
    }
}

QList<QWidget*> DialogControls(const QWidget& dialog, bool laidOut)
{
    QList<QWidget*> controls;
    CollectControls(dialog, laidOut, controls);
    return controls;
}

class ControlTable : public OfflineMainDialogTest
{
protected:
    // Every dialog that is made from a table, as it stands before it is first shown.
    std::vector<DialogCase> Dialogs() const
    {
        const MainDialogOptions& options = m_options;
        return {
            {"main dialog", [&] { return std::make_unique<CMainDialog>(options); },
             CMainDialog::ControlTable(), true},
            {"value dialog", [] { return std::make_unique<CHarmonicValueDlg>(); },
             CHarmonicValueDlg::ControlTable()},
            {"subcycle dialog", [] { return std::make_unique<CSubcycleDlg>(); },
             CSubcycleDlg::ControlTable()},
            {"calibration dialog", [] { return std::make_unique<CalibrateDlg>(); },
             CalibrateDlg::ControlTable()},
            {"about box", [] { return std::make_unique<CAboutDlg>(); }, CAboutDlg::ControlTable()},
        };
    }
};

TEST_F(ControlTable, EveryEntryMakesExactlyOneControlWithItsNameKindCaptionAndPlace)
{
    for (const DialogCase& dialogCase : Dialogs()) {
        SCOPED_TRACE(dialogCase.what);
        const std::unique_ptr<QDialog> dialog = dialogCase.make();
        const QList<QWidget*> children = DialogControls(*dialog, dialogCase.laidOut);
        for (const ControlSpec& spec : dialogCase.table) {
            const auto matching = std::count_if(children.begin(), children.end(), [&](QWidget* w) {
                return Matches(w, spec, dialogCase.laidOut);
            });
            EXPECT_EQ(matching, 1) << Describe(spec);
            if (spec.id != 0) {
                EXPECT_EQ(dialog->findChildren<QWidget*>(ControlName(spec.id)).size(), 1)
                    << Describe(spec);
            }
        }
        EXPECT_EQ(children.size(), static_cast<qsizetype>(dialogCase.table.size()))
            << "a control made outside the table";
    }
}

TEST_F(ControlTable, TheTabOrderIsTheTablesOrder)
{
    for (const DialogCase& dialogCase : Dialogs()) {
        SCOPED_TRACE(dialogCase.what);
        const std::unique_ptr<QDialog> dialog = dialogCase.make();
        const QList<QWidget*> children = DialogControls(*dialog, dialogCase.laidOut);
        // Laid out, the order that counts is the one Tab walks: the controls that take the
        // focus by Tab and are shown.
        const auto walked = [&](const QWidget* w) {
            return !dialogCase.laidOut || ((w->focusPolicy() & Qt::TabFocus) && !w->isHidden());
        };
        QStringList chain;
        for (QWidget* w = dialog->nextInFocusChain(); w != dialog.get(); w = w->nextInFocusChain())
            if (children.contains(w) && walked(w))
                chain << w->objectName() + " " + Caption(w);
        QStringList table;
        for (const ControlSpec& spec : dialogCase.table) {
            const auto* control = dialog->findChild<QWidget*>(ExpectedName(spec));
            if (control != nullptr && walked(control))
                table << ExpectedName(spec) + " " + QString::fromUtf8(spec.caption);
        }
        EXPECT_EQ(chain, table) << chain.join(",").toStdString() << "\n"
                                << table.join(",").toStdString();
    }
}

TEST_F(ControlTable, EveryTableHasEachIdentifierOnce)
{
    for (const DialogCase& dialogCase : Dialogs())
        EXPECT_EQ(ControlTableProblems(dialogCase.table), QStringList()) << dialogCase.what;

    const ControlSpec twice[] = {
        {1, ControlKind::kButton, "OK", 0, 0, 50, 14},
        {7, ControlKind::kEdit, "", 0, 20, 50, 13},
        {1, ControlKind::kButton, "Cancel", 60, 0, 50, 14},
    };
    EXPECT_EQ(ControlTableProblems(twice), QStringList{"control 1 is in the table twice"});
    QWidget dialog;
    EXPECT_EQ(CreateTableControls(&dialog, twice).Problems(),
              QStringList{"control 1 is in the table twice"});
}

TEST_F(ControlTable, AControlTheCodeNeedsThatTheTableLacksIsCaught)
{
    const ControlSpec table[] = {
        {1, ControlKind::kButton, "OK", 0, 0, 50, 14},
        {0, ControlKind::kProgress, "", 0, 20, 50, 9, ControlRole::kUntouched, kNoOption, "bar"},
    };
    QWidget dialog;
    CDialogControls controls = CreateTableControls(&dialog, table);
    EXPECT_NE(controls.Get<QPushButton>(1), nullptr);
    EXPECT_NE(controls.Get<QProgressBar>("bar"), nullptr);
    EXPECT_TRUE(controls.Problems().isEmpty());

    EXPECT_EQ(controls.Get<QPushButton>(2), nullptr);
    EXPECT_EQ(controls.Get<QLineEdit>(1), nullptr);
    EXPECT_EQ(controls.Get<QLabel>("label"), nullptr);
    EXPECT_EQ(controls.Problems(),
              (QStringList{"control 2 is not in the table", "control 1 is of another kind",
                           "control label is not in the table"}));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(controls.RequireWhole(), "control 2 is not in the table");
}

} // namespace
