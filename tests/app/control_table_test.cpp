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
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSizeGrip>
#include <QSplitter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// One dialog to check against its control table. make builds a fresh instance, table holds the
// ControlSpec entries it is built from, and extras names the widgets the dialog adds itself, which
// the counting tests allow once each.
struct DialogCase
{
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
    std::span<const ControlSpec> table;
    bool laidOut = false; // placed by Qt layouts rather than by the template's rectangles
    // Panels the dialog adds beside its template on purpose, by object name.
    QStringList extras = {};
};

// A plain text label is a QLabel with the given horizontal alignment, no frame and no picture.
// This separates static text from the status-line and icon kinds, which are also labels.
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

// Maps each ControlKind to the widget and settings it must produce; a value matching no case falls
// through to false.
bool IsOfKind(const QWidget* widget, ControlKind kind)
{
    switch (kind) {
    case ControlKind::kStatic:
        return IsLabel(widget, Qt::AlignLeft);
    case ControlKind::kStaticRight:
        return IsLabel(widget, Qt::AlignRight);
    case ControlKind::kStaticCentre:
        return IsLabel(widget, Qt::AlignHCenter);
    // The status line is recognised only by its sunken frame shadow, whatever its alignment.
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
    // A read-only edit must also refuse focus, so Tab passes over it.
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
    // QAbstractButton covers push buttons, check boxes and radio buttons alike. Edits and other
    // widgets give an empty caption, which matches an entry whose caption is "".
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
    // A numbered entry is named by ControlName of its number and an unnumbered one by its own
    // name. An entry with neither expects an empty object name.
    if (spec.id != 0)
        return ControlName(spec.id);
    return spec.name != nullptr ? QString::fromLatin1(spec.name) : QString();
}

// Searches nested layouts depth first, so a widget inside any sub-layout of the parent's layout
// counts as held.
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
    // A splitter places its children without a QLayout, so a child counts as laid out when the
    // splitter holds it. The const_cast is only because indexOf takes a non-const widget.
    if (const auto* splitter = qobject_cast<const QSplitter*>(parent))
        return splitter->indexOf(const_cast<QWidget*>(widget)) >= 0;
    return parent->layout() != nullptr && LayoutHolds(parent->layout(), widget);
}

// A graph covers its frame and a legend strip below it; every other control its rectangle.
bool IsAtTemplatePlace(const QWidget* widget, const ControlSpec& spec)
{
    // DialogUnitRect turns the entry's dialog-unit rectangle into pixels, and the comparison with
    // the widget is exact.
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
    // A hidden entry may pass either way; a shown entry only by sitting in a layout.
    return IsInLayout(widget) || ((spec.options & kHidden) && IsAtTemplatePlace(widget, spec));
}

bool IsDefaultButton(const QWidget* widget)
{
    const auto* button = qobject_cast<const QPushButton*>(widget);
    return button != nullptr && button->isDefault();
}

bool Matches(const QWidget* widget, const ControlSpec& spec, bool laidOut)
{
    // A widget matches an entry only when name, kind, caption and place all agree. If the entry
    // says kHidden the widget must be hidden, while a hidden widget without that option still
    // passes. Its default-button state must equal kDefaultButton either way.
    return widget->objectName() == ExpectedName(spec) && IsOfKind(widget, spec.kind) &&
           Caption(widget) == QString::fromUtf8(spec.caption) && IsPlaced(widget, spec, laidOut) &&
           (widget->isHidden() || (spec.options & kHidden) == 0) &&
           (IsDefaultButton(widget) == ((spec.options & kDefaultButton) != 0));
}

bool IsAlike(const ControlSpec& a, const ControlSpec& b)
{
    // Entries alike in everything but place; the rectangle is left out because laid-out dialogs do
    // not keep it.
    return ExpectedName(a) == ExpectedName(b) && a.kind == b.kind &&
           std::strcmp(a.caption, b.caption) == 0 && a.options == b.options;
}

std::string Describe(const ControlSpec& spec)
{
    return std::to_string(spec.id) + " \"" + spec.caption + "\"";
}

// What only arranges: the scrolling body, the splitter and its handles, plain panes, and the
// parts Qt makes inside a scroll area.
bool IsArrangement(const QWidget* widget)
{
    // The last test accepts only widgets whose class is exactly QWidget, not a subclass, so plain
    // panes count as arrangement. Qt's own inner children, such as a scroll area's viewport, have
    // names starting "qt_".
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
    // Takes direct children only and recurses by hand, so each level decides whether to descend.
    for (QWidget* child : parent.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only laid-out dialogs have arrangement widgets to look through. In a template dialog
        // every direct child is kept as a control, even a plain pane.
        const bool arranges = laidOut && IsArrangement(child);
        if (!arranges)
            controls << child;
        // In a laid-out dialog a group box is both kept as a control and searched for the controls
        // inside it. Arrangement widgets are searched but never kept.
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

// Built on OfflineMainDialogTest, whose m_options are used to construct the main dialog.
class ControlTable : public OfflineMainDialogTest
{
protected:
    // Every dialog that is made from a table, as it stands before it is first shown.
    std::vector<DialogCase> Dialogs() const
    {
        // The lambda captures options by reference, so make() is valid only while the fixture
        // lives, which holds inside each test.
        const MainDialogOptions& options = m_options;
        // Only the main dialog is listed, laid out and with five extras. The form-built dialogs
        // are checked by EachFormNumbersItsControlsOnceAndTabsInItsOrder.
        return {
            {"main dialog",
             [&] { return std::make_unique<CMainDialog>(options); },
             CMainDialog::ControlTable(),
             true,
             // Made by the code that owns them: the log panel, the line that says why a command
             // is refused, the unit of the lists' amplitudes and the phasor pane.
             {"operationLogPanel", "refusal", "harmonicUnitsLabel", "harmonicUnits", "phasorPane"}},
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
            // For each entry, counts the collected controls that match it completely.
            const auto matching = std::count_if(children.begin(), children.end(), [&](QWidget* w) {
                return Matches(w, spec, dialogCase.laidOut);
            });
            // Laid out, entries alike but for their place ("counts" beside each offset) are
            // told apart by nothing else: as many controls as such entries.
            const auto alike =
                dialogCase.laidOut
                    ? std::count_if(dialogCase.table.begin(), dialogCase.table.end(),
                                    [&](const ControlSpec& other) { return IsAlike(other, spec); })
                    : 1;
            // A template dialog needs exactly one match per entry. A laid-out one needs as many as
            // there are entries alike to it, so three alike entries need exactly three matching
            // controls.
            EXPECT_EQ(matching, alike) << Describe(spec);
            if (spec.id != 0) {
                // A numbered control's name must occur once in the whole widget tree, not just
                // among the collected controls.
                EXPECT_EQ(dialog->findChildren<QWidget*>(ControlName(spec.id)).size(), 1)
                    << Describe(spec);
            }
        }
        for (const QString& extra : dialogCase.extras)
            EXPECT_EQ(std::count_if(children.begin(), children.end(),
                                    [&](QWidget* w) { return w->objectName() == extra; }),
                      1)
                << extra.toStdString();
        // With every entry and extra matched, an equal total leaves no room for any other control.
        // A shortfall or surplus here while all matches pass points to an unlisted widget.
        EXPECT_EQ(children.size(),
                  static_cast<qsizetype>(dialogCase.table.size() + dialogCase.extras.size()))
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
            // In a template dialog every control counts. In a laid-out one, only shown controls
            // that take Tab focus count.
            return !dialogCase.laidOut || ((w->focusPolicy() & Qt::TabFocus) && !w->isHidden());
        };
        QStringList chain;
        // Walks Qt's focus chain from the dialog round to itself, keeping collected, walked,
        // non-extra controls in the order Tab visits them.
        for (QWidget* w = dialog->nextInFocusChain(); w != dialog.get(); w = w->nextInFocusChain())
            if (children.contains(w) && walked(w) && !dialogCase.extras.contains(w->objectName()))
                chain << w->objectName() + " " + Caption(w);
        QStringList table;
        for (const ControlSpec& spec : dialogCase.table) {
            // The expected list follows table order and skips entries whose control is missing or
            // not walked, so only the order among reachable controls is compared.
            const auto* control = dialog->findChild<QWidget*>(ExpectedName(spec));
            if (control != nullptr && walked(control))
                table << ExpectedName(spec) + " " + QString::fromUtf8(spec.caption);
        }
        // Both lists are printed on failure, so the first place where they differ can be seen.
        EXPECT_EQ(chain, table) << chain.join(",").toStdString() << "\n"
                                << table.join(",").toStdString();
    }
}

// What the operator sees, written out from the dialogs' descriptions rather than read from the
// tables the dialogs are built from: the kind and caption of each numbered control, and where
// the description gives one, its place in dialog units.
enum class Seen
{
    kLabel,
    kButton,
    kDefaultButton,
    kRadio,
    kCheckBox,
    kEdit,
    kReadOnlyEdit,
    kGroup,
    kComboBox,
    kList,
    kGraph,
};

struct SeenControl
{
    // Number of the expected control; FindControl looks it up.
    int id;
    Seen kind;
    const char* caption; // the edit's text for a read-only edit; null: not checked
    // Defaults to false, so any listed control not marked hidden is expected to be shown.
    bool hidden = false;
};

bool LooksLike(const QWidget* widget, Seen kind)
{
    // The edit cast is made once before the switch and serves both edit kinds.
    const auto* edit = qobject_cast<const QLineEdit*>(widget);
    switch (kind) {
    case Seen::kLabel:
        // Any QLabel passes, whatever its alignment or frame; placement is not checked here.
        return qobject_cast<const QLabel*>(widget) != nullptr;
    case Seen::kButton:
        // A default button fails kButton, so the default one can only be named as kDefaultButton.
        return qobject_cast<const QPushButton*>(widget) != nullptr && !IsDefaultButton(widget);
    case Seen::kDefaultButton:
        return IsDefaultButton(widget);
    case Seen::kRadio:
        return qobject_cast<const QRadioButton*>(widget) != nullptr;
    case Seen::kCheckBox:
        return qobject_cast<const QCheckBox*>(widget) != nullptr;
    case Seen::kEdit:
        return edit != nullptr && !edit->isReadOnly();
    case Seen::kReadOnlyEdit:
        return edit != nullptr && edit->isReadOnly();
    case Seen::kGroup:
        return qobject_cast<const QGroupBox*>(widget) != nullptr;
    case Seen::kComboBox:
        return qobject_cast<const QComboBox*>(widget) != nullptr;
    case Seen::kList:
        return qobject_cast<const CValueList*>(widget) != nullptr;
    case Seen::kGraph:
        return qobject_cast<const CGraphView*>(widget) != nullptr;
    }
    return false;
}

// The text as the operator sees it: a mnemonic's "&" is drawn as the underline of its letter.
QString SeenText(const QWidget* widget)
{
    // An edit is judged by its text; it has no caption.
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    // Each "&" and the character after it become that character, so "E&xport" reads "Export" and
    // "&&" a single "&".
    return Caption(widget).replace(QRegularExpression("&(.)"), "\\1");
}

void ExpectSeen(const QWidget& dialog, const std::vector<SeenControl>& controls)
{
    for (const SeenControl& control : controls) {
        // A missing control stops this helper through ASSERT, because checking its kind would
        // dereference null.
        const QWidget* widget = FindControl<QWidget>(&dialog, control.id);
        ASSERT_NE(widget, nullptr) << control.id;
        EXPECT_TRUE(LooksLike(widget, control.kind)) << control.id;
        if (control.caption != nullptr) {
            EXPECT_EQ(SeenText(widget), QString::fromUtf8(control.caption)) << control.id;
        }
        // isHidden is used rather than isVisible, so the result does not depend on whether the
        // dialog itself has been shown. The calibration and about boxes are checked before they
        // are shown.
        EXPECT_EQ(widget->isHidden(), control.hidden) << control.id;
    }
}

// The unnumbered labels and groups: each caption is shown by at least one control of the kind.
void ExpectCaptions(const QWidget& dialog, Seen kind, std::initializer_list<const char*> captions)
{
    // Laid out, a caption may sit inside a frame or a pane: every control of the dialog counts.
    const QList<QWidget*> children = dialog.findChildren<QWidget*>();
    // One matching widget is enough, so a caption repeated on several controls needs listing only
    // once.
    for (const char* caption : captions)
        EXPECT_TRUE(std::any_of(children.begin(), children.end(), [&](const QWidget* w) {
            return LooksLike(w, kind) && SeenText(w) == QString::fromUtf8(caption);
        })) << caption;
}

// Numbers the captions consecutively from firstId. Numbered(1017, Seen::kRadio, {"1", …, "6"})
// covers 1017 to 1022.
std::vector<SeenControl> Numbered(int firstId, Seen kind,
                                  std::initializer_list<const char*> captions)
{
    std::vector<SeenControl> controls;
    int id = firstId;
    for (const char* caption : captions)
        controls.push_back({id++, kind, caption});
    return controls;
}

// Takes a by value, so the left list is extended in place and returned, keeping both lists' order.
std::vector<SeenControl> operator+(std::vector<SeenControl> a, const std::vector<SeenControl>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(ControlTable, TheMainDialogShowsTheDescribedControls)
{
    // As the operator first sees it: the full-scale boxes are filled when the dialog is shown.
    CMainDialog dialog(m_options);
    dialog.show();
    // "[*]" is where Qt draws the modified marker; nothing is modified yet.
    EXPECT_EQ(dialog.windowTitle(), "Quarvex[*]");
    EXPECT_FALSE(dialog.isWindowModified());
    // The Make Waveform buttons and Calibrate are expected hidden at first. A null caption leaves
    // that control's text unchecked.
    const std::vector<SeenControl> controls =
        std::vector<SeenControl>{
            {1011, Seen::kComboBox, nullptr},
            {1014, Seen::kButton, "Refresh"},
            {1016, Seen::kRadio, "None"},
            {1167, Seen::kRadio, "7 - Inrush"},
            {1012, Seen::kButton, "Write Waveforms"},
            {1210, Seen::kGroup, "Transient"},
            {1211, Seen::kLabel, "Duration"},
            {1168, Seen::kEdit, nullptr},
            {1212, Seen::kLabel, "cycles"},
            {1169, Seen::kButton, "Trigger"},
            {1166, Seen::kEdit, nullptr},
            {1170, Seen::kButton, "Set"},
            {1193, Seen::kButton, "Export >>"},
            {1194, Seen::kButton, "<< Import"},
            {1171, Seen::kButton, "Save"},
            {1172, Seen::kButton, "Load"},
            {1189, Seen::kReadOnlyEdit, "55"},
            {1195, Seen::kReadOnlyEdit, "1000"},
            {1190, Seen::kReadOnlyEdit, "55"},
            {1196, Seen::kReadOnlyEdit, "1000"},
            {1187, Seen::kList, nullptr},
            {1188, Seen::kList, nullptr},
            {1173, Seen::kEdit, nullptr},
            {1174, Seen::kEdit, nullptr},
            {1176, Seen::kDefaultButton, "Make Waveform", true},
            {1178, Seen::kButton, "Make Waveform", true},
            {1192, Seen::kButton, "Subcycle"},
            {1175, Seen::kGraph, nullptr},
            {1177, Seen::kGraph, nullptr},
            {1191, Seen::kButton, "Calibrate", true},
            {1013, Seen::kLabel, nullptr},
        } +
        Numbered(1017, Seen::kRadio, {"1", "2", "3", "4", "5", "6"}) +
        Numbered(1197, Seen::kButton, {"Copy", "Paste", "Reset"}) +
        Numbered(1023, Seen::kEdit, {nullptr, nullptr, nullptr, nullptr, nullptr}) +
        Numbered(1028, Seen::kEdit, {nullptr, nullptr, nullptr, nullptr, nullptr}) +
        Numbered(1179, Seen::kCheckBox, {"V1", "V2", "V3", "VN", "I1", "I2", "I3", "IN"});
    ExpectSeen(dialog, controls);
    // Group and label captions without numbers are checked by text anywhere in the dialog.
    ExpectCaptions(dialog, Seen::kGroup,
                   {"Preset", "Frequency",
                    "Normal Waveform Amplitude and Phase (relative to fundamental)",
                    "Transient Waveform Amplitude and Phase (relative to fundamental)",
                    "Phase Angles", "Transient Phase Angles"});
    ExpectCaptions(dialog, Seen::kLabel, {"Port", "Hz", "Full scale", "V rms", "A rms"});
}

// The value dialog as its description arranges it: a column per channel, V1 to IN from left to
// right, each amplitude edit above its phase edit, OK and Cancel side by side below them; the
// tab order is the description's order.
TEST_F(ControlTable, TheValueDialogShowsItsControlsWhereTheyAreDescribed)
{
    CHarmonicValueDlg dialog;
    dialog.show();
    std::vector<SeenControl> controls = {
        {1202, Seen::kLabel, "Amplitude"}, {1198, Seen::kLabel, "Phase"},
        {1201, Seen::kLabel, "(0-100%)"},  {1199, Seen::kLabel, "(degrees)"},
        {1, Seen::kDefaultButton, "OK"},   {2, Seen::kButton, "Cancel"},
    };
    // Channel 0's amplitude edit is 1189 and the others are 1004 to 1010; the phase edits run 1190
    // to 1197 without a gap.
    const int amplitudeIds[] = {1189, 1004, 1005, 1006, 1007, 1008, 1009, 1010};
    // Positions are only compared with each other, never with fixed pixel values.
    const auto place = [&](int id) { return FindControl<QWidget>(&dialog, id)->geometry(); };
    std::vector<int> tabOrder;
    for (int c = 0; c < 8; ++c) {
        controls.push_back({amplitudeIds[c], Seen::kEdit, nullptr});
        controls.push_back({1190 + c, Seen::kEdit, nullptr});
        const QRect amplitude = place(amplitudeIds[c]);
        const QRect phase = place(1190 + c);
        // Same left edge and lower down: each phase edit sits under its amplitude edit.
        EXPECT_EQ(phase.left(), amplitude.left()) << c;
        EXPECT_GT(phase.top(), amplitude.bottom()) << c;
        // The horizontal centre line of the row labels 1202 and 1198 must cross every edit in that
        // row.
        EXPECT_TRUE(amplitude.contains(amplitude.left(), place(1202).center().y())) << c;
        EXPECT_TRUE(phase.contains(phase.left(), place(1198).center().y())) << c;
        // The row label lies left of every column and the range label 1201 lies right of it.
        EXPECT_LT(place(1202).right(), amplitude.left()) << c;
        EXPECT_GT(place(1201).left(), amplitude.right()) << c;
        // OK lies below every phase edit.
        EXPECT_GT(place(1).top(), phase.bottom()) << c;
        if (c > 0) {
            // Columns run from left to right without overlapping.
            EXPECT_GT(amplitude.left(), place(amplitudeIds[c - 1]).right()) << c;
        }
        tabOrder.push_back(amplitudeIds[c]);
    }
    EXPECT_LT(place(1).right(), place(2).left());
    EXPECT_EQ(place(1).top(), place(2).top());
    // Tab crosses the amplitude row, then the phase row, then reaches OK and Cancel.
    for (int c = 0; c < 8; ++c)
        tabOrder.push_back(1190 + c);
    tabOrder.insert(tabOrder.end(), {1, 2});
    ExpectSeen(dialog, controls);
    ExpectCaptions(dialog, Seen::kLabel, {"V1", "V2", "V3", "VN", "I1", "I2", "I3", "IN"});

    QStringList focusChain;
    // Only controls that take Tab focus enter the chain, so labels drop out.
    for (QWidget* w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            focusChain << w->objectName();
    QStringList expectedChain;
    for (int id : tabOrder)
        expectedChain << ControlName(id);
    EXPECT_EQ(focusChain, expectedChain);
}

TEST_F(ControlTable, TheCalibrationAndAboutBoxesShowTheDescribedControls)
{
    CalibrateDlg calibration;
    // Checked before the dialog is first shown; ExpectSeen relies on isHidden, so this works.
    EXPECT_EQ(calibration.windowTitle(), "Calibrate");
    ExpectSeen(calibration, std::vector<SeenControl>{{1187, Seen::kList, nullptr},
                                                     {1208, Seen::kButton, "Reset Cal Data"},
                                                     {1, Seen::kDefaultButton, "OK"},
                                                     {2, Seen::kButton, "Cancel"}} +
                                Numbered(1200, Seen::kEdit,
                                         {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr}));
    ExpectCaptions(calibration, Seen::kGroup, {"Amplitude and Phase Calibration"});
    ExpectCaptions(calibration, Seen::kLabel,
                   {"V1 Offset", "V2 Offset", "V3 Offset", "VN Offset", "I1 Offset", "I2 Offset",
                    "I3 Offset", "IN Offset", "counts"});

    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Quarvex");
    ExpectSeen(about, {{1, Seen::kDefaultButton, "OK"}, {1209, Seen::kLabel, nullptr}});
    ExpectCaptions(about, Seen::kLabel, {"Quarvex Version 1.18"});
}

// The dialogs made from Qt Designer forms: every number a form gives is one control's, and Tab
// walks the controls in the form's order.
TEST_F(ControlTable, EachFormNumbersItsControlsOnceAndTabsInItsOrder)
{
    // Turns control numbers into object names, so the expected chain compares by name.
    const auto ids = [](std::initializer_list<int> numbers) {
        QStringList names;
        for (int id : numbers)
            names << ControlName(id);
        return names;
    };
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<QDialog>()> make;
        QStringList tabOrder;
    } forms[] = {
        {"about box", [] { return std::make_unique<CAboutDlg>(); }, ids({1})},
        {"subcycle dialog", [] { return std::make_unique<CSubcycleDlg>(); },
         ids({1213, 1214, 1215, 1216, 1217, 1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186, 1, 2})},
        {"calibration dialog", [] { return std::make_unique<CalibrateDlg>(); },
         ids({1187, 1200, 1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1, 2})},
        {"value dialog", [] { return std::make_unique<CHarmonicValueDlg>(); },
         ids({1189, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1190, 1191, 1192, 1193, 1194, 1195,
              1196, 1197, 1, 2})},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        const std::unique_ptr<QDialog> dialog = form.make();
        // Shown so that isVisibleTo reflects what the form itself hides.
        dialog->show();
        QStringList numbered;
        // A control counts as numbered when it carries the controlId property. Duplicate names
        // collapse in the set, so equal sizes mean no name occurs twice.
        for (const QWidget* control : dialog->findChildren<QWidget*>())
            if (control->property("controlId").isValid())
                numbered << control->objectName();
        EXPECT_EQ(numbered.size(), QSet<QString>(numbered.begin(), numbered.end()).size())
            << numbered.join(",").toStdString();
        QStringList chain;
        // Keeps only controls that take Tab focus and that the form shows.
        for (QWidget* w = dialog->nextInFocusChain(); w != dialog.get(); w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog.get()))
                chain << w->objectName();
        EXPECT_EQ(chain, form.tabOrder) << chain.join(",").toStdString();
        // In every form, control 1 must be the default button.
        EXPECT_TRUE(FindControl<QPushButton>(dialog.get(), 1)->isDefault());
    }
}

TEST_F(ControlTable, EveryTableHasEachIdentifierOnce)
{
    // Every real table reports no problem.
    for (const DialogCase& dialogCase : Dialogs())
        EXPECT_EQ(ControlTableProblems(dialogCase.table), QStringList()) << dialogCase.what;

    // Identifier 1 occurs twice. The checker and CreateTableControls each report it once, by
    // number.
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
    // One numbered button and one unnumbered progress bar that is reached by its name.
    const ControlSpec table[] = {
        {1, ControlKind::kButton, "OK", 0, 0, 50, 14},
        {0, ControlKind::kProgress, "", 0, 20, 50, 9, kNoOption, "bar"},
    };
    QWidget dialog;
    CDialogControls controls = CreateTableControls(&dialog, table);
    EXPECT_NE(controls.Get<QPushButton>(1), nullptr);
    EXPECT_NE(controls.Get<QProgressBar>("bar"), nullptr);
    // Lookups with the right number or name and the right kind succeed and record nothing.
    EXPECT_TRUE(controls.Problems().isEmpty());

    // Each failed lookup returns null and records one problem, in call order: a missing number, a
    // number of the wrong kind, then a missing name.
    EXPECT_EQ(controls.Get<QPushButton>(2), nullptr);
    EXPECT_EQ(controls.Get<QLineEdit>(1), nullptr);
    EXPECT_EQ(controls.Get<QLabel>("label"), nullptr);
    EXPECT_EQ(controls.Problems(),
              (QStringList{"control 2 is not in the table", "control 1 is of another kind",
                           "control label is not in the table"}));
    // The threadsafe style makes the death test re-execute the test binary instead of just
    // forking, the style gtest advises when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // RequireWhole must end the process once problems have been recorded, and its output must
    // contain the missing-number problem.
    EXPECT_DEATH(controls.RequireWhole(), "control 2 is not in the table");
}

} // namespace
