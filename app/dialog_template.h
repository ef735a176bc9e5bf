// The table of controls the main window is made from: dialog units to pixels, the controls'
// identifiers carried as their object names so that tests find a control by its number, and
// the creation of the table's controls.
#pragma once

#include "app/form_controls.h"

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <span>
#include <vector>

class QComboBox;
class QLineEdit;

// Dialog units of an 8-point dialog font at 96 dpi: 4 x-units are 6 pixels, 8 y-units 13.
QRect DialogUnitRect(int x, int y, int width, int height);
QSize DialogUnitSize(int width, int height);

// What a table entry creates.
enum class ControlKind
{
    kStatic,       // a label, left-aligned
    kStaticRight,  // a label, right-aligned
    kStaticCentre, // a label, centred
    kStatusLine,   // a label in a sunken frame
    kIcon,         // the program icon, 32 pixels
    kGroup,        // a group frame with its caption, behind the controls it surrounds
    kButton,
    kEdit,
    kReadOnlyEdit, // a fixed centred text that takes no focus
    kCheckBox,
    kRadio,
    kComboBox,
    kList,     // a CValueList
    kGraph,    // a CGraphView over the frame the geometry gives, its legend strip below
    kProgress, // a progress bar without text
};

// Flags of a table entry.
enum ControlOption : unsigned
{
    kNoOption = 0,
    kDefaultButton = 1, // the button Enter presses
    kHidden = 2,        // created hidden
};

// One control of a dialog template. The table's order is the creation order, and so the
// tab order.
struct ControlSpec
{
    int id; // its object name; 0: none, or the name below
    ControlKind kind;
    const char* caption; // UTF-8; empty for none
    int x;               // the geometry in dialog units
    int y;
    int width;
    int height;
    unsigned options = kNoOption;
    const char* name = nullptr; // the object name of a control without an identifier
};

// The controls a table created, with their entries; the dialog binds its typed members
// from it once, and its enabling rules walk it.
class CDialogControls
{
public:
    struct Entry
    {
        const ControlSpec* pSpec;
        QWidget* pWidget;
    };

    void Add(const ControlSpec& spec, QWidget* pWidget);

    // The control created for that identifier (or, without one, that name) as T; null, with
    // the fault recorded, when the table has none or one of another kind.
    template <class T> T* Get(int id) { return Checked<T>(Find(id), ControlName(id)); }
    template <class T> T* Get(const char* name)
    {
        return Checked<T>(Find(name), QString::fromLatin1(name));
    }

    const std::vector<Entry>& Entries() const { return m_arEntries; }
    void NoteProblem(const QString& problem);
    // The faults of the table and of every Get so far; empty when the dialog is whole.
    const QStringList& Problems() const { return m_problems; }
    // Ends the program naming the faults: a table that lacks a control the code needs is a
    // fault of the program, found at the first start of the dialog by every test that opens it.
    void RequireWhole() const;

private:
    QWidget* Find(int id) const;
    QWidget* Find(const char* name) const;

    template <class T> T* Checked(QWidget* pWidget, const QString& key)
    {
        T* pControl = qobject_cast<T*>(pWidget);
        if (pControl == nullptr)
            NoteProblem((pWidget == nullptr ? QStringLiteral("control %1 is not in the table")
                                            : QStringLiteral("control %1 is of another kind"))
                            .arg(key));
        return pControl;
    }

    std::vector<Entry> m_arEntries;
    QStringList m_problems;
};

using ComboBoxFactory = QComboBox* (*)(QWidget* parent);

// Faults of a table that no creation can repair: an identifier used twice.
QStringList ControlTableProblems(std::span<const ControlSpec> table);

// Creates the table's controls on the dialog in the table's order. Combo boxes come from the
// factory when one is given.
CDialogControls CreateTableControls(QWidget* dialog, std::span<const ControlSpec> table,
                                    ComboBoxFactory makeComboBox = nullptr);

// Layouts move the controls into their frames, which changes the order Tab walks: this sets
// the order of the controls that take the focus to the table's again.
void RestoreTableTabOrder(const CDialogControls& controls);
