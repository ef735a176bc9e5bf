/*
 * Reads, pastes and copies the harmonic list's cells as text, and edits one cell at a time in a
 * line editor laid over it. A cell's text is an amplitude, optionally followed by a slash and a
 * phase, which the fundamental row refuses. ReadHarmonicCellAs turns the amplitude into its stored
 * value through HarmonicUnits. CHarmonicCellEditing filters the keys of the list and of its
 * editor: typing, Enter or F2 opens a cell; Enter, Tab, the arrows or leaving the cell commit it;
 * Escape drops it. Each commit or paste takes the table from the hooks, changes its cells,
 * refreshes the affected rows and calls the changed hook.
 */
#include "app/harmonic_cell_editing.h"

#include "app/field_mark.h"
#include "app/harmonic_list.h"
#include "app/number_text_qt.h"
#include "app/value_list.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>

#include <algorithm>

namespace {

// Names a cell in messages by its row label and channel name. The channel is 0-based, which is why
// callers pass the list column less one.
QString CellName(int row, int channel)
{
    return HarmonicRowLabel(row) + QStringLiteral(", ") +
           QString::fromLatin1(kChannelNames[static_cast<std::size_t>(channel)]);
}

// Spaces around the number are allowed. ParseWholeDouble decides the rest, and its empty result
// means a refusal.
std::optional<double> ReadNumber(const QString& text)
{
    return ParseWholeDouble(U16View(text.trimmed()));
}

QString ClipboardText()
{
    return QApplication::clipboard()->text();
}

bool IsPlainKey(const QKeyEvent* key)
{
    // The keypad flag is ignored, so Enter on the keypad counts as a plain key.
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A key that types a character into a cell: a number, a sign, a point or a slash as an
// operator starts a value with, and any other printable character (which the check refuses).
bool TypesText(const QKeyEvent* key)
{
    // Keys pressed with Control, Alt or Meta are shortcuts, not values. Spaces and control
    // characters do not start an edit.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
}

} // namespace

std::optional<HarmonicCellValue> ReadHarmonicCell(const QString& text, int row, QString& problem)
{
    QString value = text.trimmed();
    // A trailing degree sign is accepted and dropped before the text is split.
    if (value.endsWith(QChar(0x00B0)))
        value.chop(1);
    // Without a slash, the whole text is the amplitude and the phase stays unset, so the stored
    // phase is kept: "25" changes only the amplitude, while "25/180" changes both.
    const qsizetype slash = value.indexOf(u'/');
    const std::optional<double> scale = ReadNumber(slash < 0 ? value : value.left(slash));
    if (!scale) {
        problem = row == 0 ? QStringLiteral("Enter the amplitude in percent of full scale.")
                           : QStringLiteral("Enter the amplitude in percent of full scale, and "
                                            "the phase in degrees after a slash: 25/180.");
        return std::nullopt;
    }
    HarmonicCellValue cell{*scale, std::nullopt};
    if (slash < 0)
        return cell;
    if (row == 0) {
        problem = QStringLiteral("The fundamental takes its amplitude alone: the angles place it.");
        return std::nullopt;
    }
    cell.phase = ReadNumber(value.mid(slash + 1));
    if (!cell.phase) {
        problem = QStringLiteral("Enter the phase in degrees after the slash: 25/180.");
        return std::nullopt;
    }
    if (*cell.phase < kLowestPresetValue || *cell.phase > kHighestPresetValue) {
        problem = QStringLiteral("The phase must be %1 to %2\u00B0, what the generator holds.")
                      .arg(FixedText(kLowestPresetValue, 2), FixedText(kHighestPresetValue, 2));
        return std::nullopt;
    }
    return cell;
}

std::optional<HarmonicCellValue> ReadHarmonicCellAs(const QString& text, int row, int channel,
                                                    ConstHarmonicTable table,
                                                    const HarmonicUnits& units, QString& problem)
{
    std::optional<HarmonicCellValue> cell = ReadHarmonicCell(text, row, problem);
    if (!cell)
        return std::nullopt;
    // Stored converts the amplitude for this table, channel and row, and may refuse with its own
    // reason, which is passed on unchanged.
    const std::optional<double> stored = units.Stored(cell->scale, table, channel, row, problem);
    if (!stored)
        return std::nullopt;
    cell->scale = *stored;
    return cell;
}

namespace {

QStringList BlockLines(const QString& text)
{
    // Splitting on LF and dropping a CR at each end reads both CRLF and LF text. Trailing blank
    // lines are dropped: "a\tb\nc\td\n" splits into three lines whose last is empty, and that line
    // does not count as a row.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

std::optional<PastedRows> PasteHarmonicBlock(HarmonicTable table, int row, int channel,
                                             const QString& text, QString& problem,
                                             const HarmonicUnits& units)
{
    // Cells are read against the block's own fundamentals where it holds them.
    HarmonicArray scales = table.m_fScale;
    // Both arrays are working copies, and the table is written only after every cell has read. A
    // refused block therefore changes nothing. A later row is also read against fundamentals set
    // earlier in the same block.
    HarmonicArray phases = table.m_fPhase;
    const QStringList lines = BlockLines(text);
    if (lines.isEmpty()) {
        problem = QStringLiteral("There is nothing to paste: the clipboard holds no values.");
        return std::nullopt;
    }
    // With 3 lines pasted at row kShownSlotCount-2, the last row would fall one past the list's
    // end, so the block is refused.
    if (row + lines.size() > kShownSlotCount) {
        problem = QStringLiteral("The %1 rows pasted do not fit below %2: the list ends at %3.")
                      .arg(lines.size())
                      .arg(HarmonicRowLabel(row), HarmonicRowLabel(kShownSlotCount - 1));
        return std::nullopt;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList texts = lines[i].split(u'\t');
        for (qsizetype j = 0; j < texts.size(); ++j) {
            // An empty field keeps the table's value and only moves on to the next channel.
            // Because the width check below comes after this, empty fields past the last channel
            // do not refuse the block.
            if (texts[j].trimmed().isEmpty())
                continue;
            const int r = row + static_cast<int>(i);
            const int c = channel + static_cast<int>(j);
            if (c >= kChannelCount) {
                problem = QStringLiteral("The block pasted is %1 channels wide and does not fit "
                                         "from %2: the list ends at IN.")
                              .arg(texts.size())
                              .arg(QString::fromLatin1(kChannelNames[channel]));
                return std::nullopt;
            }
            QString cellProblem;
            const std::optional<HarmonicCellValue> value =
                ReadHarmonicCellAs(texts[j], r, c, {scales, phases}, units, cellProblem);
            if (!value) {
                problem = CellName(r, c) + QStringLiteral(": \"") + texts[j].trimmed() +
                          QStringLiteral("\": ") + cellProblem;
                return std::nullopt;
            }
            scales[c][r] = value->scale;
            if (value->phase)
                phases[c][r] = *value->phase;
        }
    }
    table.m_fScale = scales;
    table.m_fPhase = phases;
    // Returns the first row and count so that the caller refreshes only the rows that changed.
    return PastedRows{row, static_cast<int>(lines.size())};
}

// Writes one line per row, with channels separated by tabs and each line ending in LF: the form
// PasteHarmonicBlock reads back.
QString CopyHarmonicRows(ConstHarmonicTable table, int first, int count, const HarmonicUnits& units)
{
    QString text;
    for (int row = first; row < first + count; ++row) {
        QStringList cells;
        for (int c = 0; c < kChannelCount; ++c)
            cells << HarmonicCellText(table, c, row, units);
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

CHarmonicCellEditing::CHarmonicCellEditing(CValueList& list, Hooks hooks)
    : QObject(&list), m_list(list), m_hooks(std::move(hooks))
{
    // Several rows at once for the clipboard, as in a spreadsheet (Shift with the arrows).
    m_list.setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The list's key presses reach eventFilter before the list handles them.
    m_list.installEventFilter(this);
}

bool CHarmonicCellEditing::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // ShortcutOverride comes before the key press. Accepting it for Paste makes Ctrl+V arrive as a
    // key press that ListKey handles, rather than as a window shortcut. With an empty clipboard
    // the override is left alone.
    if (watched == &m_list && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+V with text on the clipboard pastes cells; the definition's own copy lives in
        // the program, not on the clipboard, and is pasted by the button.
        if (type == QEvent::ShortcutOverride) {
            if (key->matches(QKeySequence::Paste) && !ClipboardText().isEmpty()) {
                event->accept();
                return true;
            }
            return false;
        }
        return ListKey(key);
    }
    if (watched == m_pEditor) {
        if (type == QEvent::KeyPress)
            return EditorKey(static_cast<QKeyEvent*>(event));
        if (type == QEvent::FocusOut && !Commit())
            CloseEditor(); // a click elsewhere keeps a sound value and drops any other
    }
    return false;
}

bool CHarmonicCellEditing::ListKey(QKeyEvent* key)
{
    if (key->matches(QKeySequence::Paste) && !ClipboardText().isEmpty()) {
        Paste(ClipboardText());
        return true;
    }
    const int code = key->key();
    // Enter, Return or F2 opens the current cell with its text selected. A printable character
    // opens it with that character as its only text, replacing the value.
    if (IsPlainKey(key) && (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_F2))
        return StartEdit();
    if (TypesText(key)) {
        const QString typed = key->text();
        return StartEdit(&typed);
    }
    return false;
}

bool CHarmonicCellEditing::EditorKey(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Escape:
        CloseEditor();
        // Escape drops the typed text and gives focus back to the list.
        m_list.setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // If Commit refuses the value, every commit key leaves the editor open with the problem
        // marked.
        if (Commit())
            m_list.setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab commits, moves to the next cell and opens it at once, so values can be typed cell
        // after cell.
        if (Commit()) {
            MoveCurrent(key->key() == Qt::Key_Tab ? +1 : -1);
            StartEdit();
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (Commit()) {
            // Up and Down commit and move one row, staying put at the first or last row, and do
            // not reopen the editor.
            const int row = m_list.currentRow() + (key->key() == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < m_list.rowCount())
                m_list.setCurrentCell(row, m_list.currentColumn());
            m_list.setFocus(Qt::OtherFocusReason);
        }
        return true;
    default:
        return false;
    }
}

bool CHarmonicCellEditing::StartEdit(const QString* typed)
{
    // Only one editor may be open at a time, and none while the isBusy hook reports busy.
    if (m_pEditor != nullptr || (m_hooks.isBusy && m_hooks.isBusy()))
        return false;
    const int row = m_list.currentRow();
    if (row < 0)
        return false;
    m_nRow = row;
    m_nColumn = std::max(1, m_list.currentColumn()); // on a row's label: its first channel
    m_list.setCurrentCell(m_nRow, m_nColumn);
    const QModelIndex index = m_list.model()->index(m_nRow, m_nColumn);
    m_list.scrollTo(index);
    // The editor is a child of the viewport placed on the cell's rectangle, which scrollTo has
    // just brought into view.
    m_pEditor = new QLineEdit(m_list.viewport());
    m_pEditor->setObjectName(QStringLiteral("cellEditor"));
    m_pEditor->setToolTip(m_nRow == 0 ? QStringLiteral("Amplitude in percent of full scale.")
                                      : QStringLiteral("Amplitude in percent of full scale / "
                                                       "phase in degrees, e.g. 25/180."));
    m_pEditor->setGeometry(m_list.visualRect(index));
    m_pEditor->setText(typed != nullptr ? *typed : m_list.GetItemText(m_nRow, m_nColumn));
    // The whole text is selected only when the editor is opened without a typed character, so
    // typing replaces it.
    if (typed == nullptr)
        m_pEditor->selectAll();
    // The editor's own keys and its loss of focus come to eventFilter.
    m_pEditor->installEventFilter(this);
    m_pEditor->show();
    m_pEditor->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CHarmonicCellEditing::Commit()
{
    if (m_pEditor == nullptr)
        return true;
    QString problem;
    HarmonicTable table = m_hooks.table();
    // List column 1 holds channel 0.
    const int channel = m_nColumn - 1;
    const std::optional<HarmonicCellValue> value = ReadHarmonicCellAs(
        m_pEditor->text(), m_nRow, channel, {table.m_fScale, table.m_fPhase}, Units(), problem);
    if (!value) {
        // The editor stays open with its problem marked, and the tell hook gets the same problem
        // prefixed with the cell's name.
        MarkFieldProblem(m_pEditor, problem);
        if (m_hooks.tell)
            m_hooks.tell(CellName(m_nRow, m_nColumn - 1) + QStringLiteral(": ") + problem);
        return false;
    }
    double& scale = table.m_fScale[channel][m_nRow];
    double& phase = table.m_fPhase[channel][m_nRow];
    // Retyping a value equal to the one held, such as "25", closes the editor without refreshing
    // the row or calling the changed hook.
    const bool changed = scale != value->scale || (value->phase && phase != *value->phase);
    scale = value->scale;
    if (value->phase)
        phase = *value->phase;
    const int row = m_nRow;
    CloseEditor();
    if (m_hooks.tell)
        m_hooks.tell(QString());
    if (changed) {
        RefreshHarmonicRow(m_list, {table.m_fScale, table.m_fPhase}, row, Units());
        if (m_hooks.changed)
            m_hooks.changed();
    }
    return true;
}

void CHarmonicCellEditing::CloseEditor()
{
    if (m_pEditor == nullptr)
        return;
    // The pointer is cleared and the filter removed before hiding, so a FocusOut sent on hiding is
    // not taken as a commit. deleteLater is needed because this can run inside the editor's own
    // key event.
    QLineEdit* editor = m_pEditor;
    m_pEditor = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
}

// Tab goes along the row and on to the next row's first channel, as in a spreadsheet.
void CHarmonicCellEditing::MoveCurrent(int step)
{
    int row = m_list.currentRow();
    int column = m_list.currentColumn() + step;
    // Tab past the last channel column goes to column 1 of the next row. Backtab from column 1
    // goes to the last channel of the row above. At either end of the list the current cell stays
    // where it is.
    if (column > kChannelCount) {
        column = 1;
        ++row;
    } else if (column < 1) {
        column = kChannelCount;
        --row;
    }
    if (row >= 0 && row < m_list.rowCount())
        m_list.setCurrentCell(row, column);
}

bool CHarmonicCellEditing::Paste(const QString& text)
{
    if (m_hooks.isBusy && m_hooks.isBusy())
        return false;
    // With no current cell, pasting starts at the first row; on the label column, it starts at the
    // first channel.
    const int row = std::max(0, m_list.currentRow());
    const int channel = std::max(1, m_list.currentColumn()) - 1;
    HarmonicTable table = m_hooks.table();
    QString problem;
    const std::optional<PastedRows> rows =
        PasteHarmonicBlock(table, row, channel, text, problem, Units());
    // A refused paste leaves the table as it was, because PasteHarmonicBlock writes only on
    // success.
    if (!rows) {
        if (m_hooks.tell)
            m_hooks.tell(QStringLiteral("Nothing was pasted. ") + problem);
        return false;
    }
    if (m_hooks.tell)
        m_hooks.tell(QString());
    for (int r = rows->first; r < rows->first + rows->count; ++r)
        RefreshHarmonicRow(m_list, {table.m_fScale, table.m_fPhase}, r, Units());
    if (m_hooks.changed)
        m_hooks.changed();
    return true;
}

QString CHarmonicCellEditing::CopySelection() const
{
    // Only wholly selected rows count, and everything from the lowest to the highest of them is
    // copied. With none, the result is empty.
    const QModelIndexList rows = m_list.selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    int first = m_list.rowCount();
    int last = -1;
    for (const QModelIndex& index : rows) {
        first = std::min(first, index.row());
        last = std::max(last, index.row());
    }
    HarmonicTable table = m_hooks.table();
    return CopyHarmonicRows({table.m_fScale, table.m_fPhase}, first, last - first + 1, Units());
}

HarmonicUnits CHarmonicCellEditing::Units() const
{
    // Without a units hook, a default HarmonicUnits is used.
    return m_hooks.units ? m_hooks.units() : HarmonicUnits();
}
