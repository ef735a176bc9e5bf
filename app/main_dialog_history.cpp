// The definition's history: the file it was last saved to or loaded from, whether it holds
// edits that no file and no generator read holds, the question before such edits are
// replaced, and the undo stack of its states.
#include "app/main_dialog.h"
#include "app/measurements_link.h"
#include "app/plan_window.h"
#include "app/recent_files.h"
#include "files/definition_compare.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <functional>

namespace {

const char* const kReplaceQuestion =
    "The waveform definition has changes that are not saved. Discard them?";

// Two definitions are the same when every field a file holds is the same.
bool SameDefinition(const WaveformDefinition& a, const WaveformDefinition& b)
{
    return CompareDefinitions(a, b).empty();
}

// One step of the history: the definition before and after an edit. Keystrokes in the same
// edit make one step, so that Undo takes back a typed number whole.
class CDefinitionStep : public QUndoCommand
{
public:
    using Apply = std::function<void(const WaveformDefinition&)>;

    CDefinitionStep(WaveformDefinition before, WaveformDefinition after, int typingKey, Apply apply)
        : m_before(std::move(before)), m_after(std::move(after)), m_nTypingKey(typingKey),
          m_apply(std::move(apply))
    {
    }

    // The first redo is the edit itself, already made.
    void redo() override
    {
        if (m_bDone)
            m_apply(m_after);
        m_bDone = true;
    }
    void undo() override { m_apply(m_before); }
    int id() const override { return m_nTypingKey; }
    bool mergeWith(const QUndoCommand* other) override
    {
        m_after = static_cast<const CDefinitionStep*>(other)->m_after;
        return true;
    }

private:
    WaveformDefinition m_before;
    WaveformDefinition m_after;
    int m_nTypingKey; // -1: never merged
    Apply m_apply;
    bool m_bDone = false;
};

} // namespace

void CMainDialog::CreateHistory()
{
    m_pUndoStack = new QUndoStack(this);
    m_lastState = m_def;
    m_savedState = m_def;
    const struct
    {
        QKeySequence keys;
        bool undo;
    } keys[] = {{QKeySequence::Undo, true},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false},
                {QKeySequence(Qt::CTRL | Qt::Key_Y), false}};
    for (const auto& key : keys) {
        auto* shortcut = new QShortcut(key.keys, this);
        connect(shortcut, &QShortcut::activated, this,
                key.undo ? &CMainDialog::OnUndo : &CMainDialog::OnRedo);
    }
    UpdateTitle();
}

// Undo and redo change only what the editor shows; nothing moves while an operation runs.
void CMainDialog::OnUndo()
{
    if (!m_sequencer.IsBusy())
        m_pUndoStack->undo();
}

void CMainDialog::OnRedo()
{
    if (!m_sequencer.IsBusy())
        m_pUndoStack->redo();
}

bool CMainDialog::IsDefinitionModified() const
{
    return !SameDefinition(m_def, m_savedState);
}

bool CMainDialog::CanUndo() const
{
    return m_pUndoStack->canUndo();
}

// Every recompute ends here: a definition that differs from the last one noted is a step of
// the history. One that an operation brought in (a preset read from the generator) is held
// by the generator, so it counts as saved.
void CMainDialog::NoteDefinitionState()
{
    if (m_pUndoStack == nullptr || m_bRestoring)
        return;
    if (!SameDefinition(m_def, m_lastState)) {
        const bool bFromGenerator = m_bTakingFromGenerator || m_sequencer.IsBusy();
        auto* step =
            new CDefinitionStep(m_lastState, m_def, bFromGenerator ? -1 : TypingKey(),
                                [this](const WaveformDefinition& def) { RestoreDefinition(def); });
        m_lastState = m_def;
        m_pUndoStack->push(step);
        if (bFromGenerator)
            NoteDefinitionFromGenerator();
    }
    UpdateTitle();
}

// Keystrokes in one edit merge into one step; any other edit starts its own.
int CMainDialog::TypingKey() const
{
    const QWidget* focus = QApplication::focusWidget();
    const auto is = [focus](const QWidget* edit) { return edit == focus; };
    const auto angle = std::find_if(m_arAngleEdits.begin(), m_arAngleEdits.end(), is);
    if (angle != m_arAngleEdits.end())
        return 1 + static_cast<int>(angle - m_arAngleEdits.begin());
    if (is(m_pFrequencyEdit))
        return 100;
    if (is(m_pCyclesEdit))
        return 101;
    return -1;
}

// The preset stays the one chosen: undo takes back edits, not the generator's selection.
void CMainDialog::RestoreDefinition(const WaveformDefinition& def)
{
    const int nPreset = m_def.m_nPreset;
    m_def = def;
    m_def.m_nPreset = nPreset;
    m_lastState = m_def;
    m_bRestoring = true;
    ShowDefinitionChanged();
    m_bRestoring = false;
    UpdateTitle();
}

void CMainDialog::UpdateTitle()
{
    const QString name = QFileInfo(m_strDefinitionFile).fileName();
    setWindowTitle(name.isEmpty() ? QStringLiteral("Quarvex[*]")
                                  : name + QStringLiteral("[*] - Quarvex"));
    setWindowModified(IsDefinitionModified());
}

// The definition now is what that file holds.
void CMainDialog::NoteDefinitionFile(const QString& path)
{
    m_strDefinitionFile = path;
    m_savedState = m_def;
    UpdateTitle();
    m_pMeasurements->SetDefinitionFile(path);
    CRecentFiles().Add(path);
}

// What the generator holds is saved there, and in no file: the file the editor held before no
// longer holds what it shows, so Ctrl+S asks for a name rather than overwrite that file, and
// the log and the readings name no file.
void CMainDialog::NoteDefinitionFromGenerator()
{
    m_savedState = m_def;
    if (m_strDefinitionFile.isEmpty())
        return;
    m_strDefinitionFile.clear();
    m_pMeasurements->SetDefinitionFile({});
}

bool CMainDialog::ConfirmReplacingEdits()
{
    NoteDefinitionState();
    return !IsDefinitionModified() ||
           m_prompts.fnConfirm(this, QString::fromLatin1(kReplaceQuestion));
}

// Ctrl+S: to the file the definition came from or went to, without asking; the first time,
// as Save does.
void CMainDialog::OnSaveToCurrentFile()
{
    if (!m_sequencer.IsBusy())
        SaveDefinition(SaveName::currentFile);
}

void CMainDialog::reject()
{
    if (m_pPlanWindow && !m_pPlanWindow->ConfirmClose())
        return;
    if (!ConfirmReplacingEdits())
        return;
    QDialog::reject();
}

// The autosave follows the history: written while the definition holds edits no file and no
// generator holds (and only when it changed since), removed once they are saved.
void CMainDialog::StartAutosave()
{
    m_bRestorePending = m_autosave.Exists();
    m_autosavedState = m_def;
    m_autosaveTimer.setInterval(CAutosave::kIntervalMs);
    connect(&m_autosaveTimer, &QTimer::timeout, this, &CMainDialog::OnAutosaveTimer);
    m_autosaveTimer.start();
}

void CMainDialog::OnAutosaveTimer()
{
    if (m_bRestorePending)
        return; // the copy left behind is not overwritten before the operator has decided
    if (!IsDefinitionModified()) {
        m_autosave.Remove();
        return;
    }
    if (m_autosave.Exists() && SameDefinition(m_def, m_autosavedState))
        return;
    if (m_autosave.Save(m_def))
        m_autosavedState = m_def;
}

// A copy left behind by a program that did not end in order: offered once, when nothing runs.
void CMainDialog::OfferRestore()
{
    if (!m_bRestorePending || m_sequencer.IsBusy())
        return;
    m_bRestorePending = false;
    const QString question =
        QStringLiteral("Quarvex did not end in order last time. The waveform definition being "
                       "edited then was kept (%1). Restore it? No discards it.")
            .arg(QLocale().toString(m_autosave.Time(), QLocale::ShortFormat));
    WaveformDefinition kept = m_def;
    if (!m_prompts.fnConfirm(this, question) || !m_autosave.Load(kept)) {
        m_autosave.Remove();
        return;
    }
    kept.m_nPreset = m_def.m_nPreset; // the generator's selection stays as read
    m_def = kept;
    ShowDefinitionChanged(); // an edit of its own: marked, undoable, asked about
    OnAutosaveTimer();
}
