// The harmonic lists edited where they stand, as a spreadsheet is: Enter, F2 or typing starts
// an edit of the current cell ("25/180": percent of full scale, then degrees; the fundamental
// takes its scale alone), Enter keeps it, Tab and Shift+Tab keep it and go on to the next or
// previous cell, Escape drops it. Ctrl+V pastes a block of tab-separated lines (a spreadsheet's
// copy, or the rows Copy put on the clipboard) at the current cell. Every value goes through the
// checks of the value dialog; a block goes in whole or not at all.
#pragma once

#include "app/harmonic_units.h"
#include "waveform/waveform_definition.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class CValueList;

// One cell's values.
struct HarmonicCellValue
{
    double scale = 0.0;
    std::optional<double> phase; // none: the cell gave the scale alone
};

// Reads a cell's text as the list shows it or an operator types it: "25", "25/180",
// "25.0/180.0°", blanks around the numbers allowed. Nothing, with the reason in problem, for
// text that is not such a value, a phase a preset word cannot hold, or a phase given for the
// fundamental (the angles place it). The amplitude is in whatever unit the list shows.
std::optional<HarmonicCellValue> ReadHarmonicCell(const QString& text, int row, QString& problem);
// The same, with the amplitude taken from the list's unit into percent of full scale and
// checked there (0 to 100 %).
std::optional<HarmonicCellValue> ReadHarmonicCellAs(const QString& text, int row, int channel,
                                                    ConstHarmonicTable table,
                                                    const HarmonicUnits& units, QString& problem);

// Pastes a block of tab-separated lines into the table from the row and channel given: all its
// cells are checked first, and nothing changes unless every one of them is sound and the block
// fits the list. An empty cell leaves its value as it is. Returns the rows changed (empty when
// refused, with the reason in problem).
struct PastedRows
{
    int first = 0;
    int count = 0;
};
std::optional<PastedRows> PasteHarmonicBlock(HarmonicTable table, int row, int channel,
                                             const QString& text, QString& problem,
                                             const HarmonicUnits& units = {});

// The rows as tab-separated lines of their eight channel cells, as the list shows them.
QString CopyHarmonicRows(ConstHarmonicTable table, int first, int count,
                         const HarmonicUnits& units = {});

class CHarmonicCellEditing : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<bool()> isBusy;             // nothing is edited while an operation runs
        std::function<HarmonicTable()> table;     // the table the list shows
        std::function<void()> changed;            // after values went in (one step of history)
        std::function<void(const QString&)> tell; // a refusal, where the operator looks
        std::function<HarmonicUnits()> units;     // what the list shows; none: percent
    };

    // Edits the list in place; the list (its parent) owns it.
    CHarmonicCellEditing(CValueList& list, Hooks hooks);

    // The editor open on a cell; null when none is.
    QLineEdit* Editor() const { return m_pEditor; }
    // Starts an edit of the current cell with the given text (the cell's own text when null).
    bool StartEdit(const QString* typed = nullptr);
    // Pastes a block at the current cell; false (and told) when refused.
    bool Paste(const QString& text);
    // The selected rows as tab-separated lines, for the clipboard.
    QString CopySelection() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ListKey(QKeyEvent* key);
    bool EditorKey(QKeyEvent* key);
    // Keeps the editor's value: true when it went in (or was unchanged) and the editor closed.
    bool Commit();
    void CloseEditor();
    void MoveCurrent(int step);
    HarmonicUnits Units() const;

    CValueList& m_list;
    Hooks m_hooks;
    QPointer<QLineEdit> m_pEditor;
    int m_nRow = -1; // the cell the editor is open on
    int m_nColumn = -1;
};
