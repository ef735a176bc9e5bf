// What the main dialog's buttons, radios, boxes and lists start. Device operations go to the
// sequencer, which stores the controls, opens the port, sets the status and disables the
// controls; the editing commands work on the definition and show it again.
#include "app/fit_recording_dlg.h"
#include "app/graph_view.h"
#include "app/harmonic_cell_editing.h"
#include "app/harmonic_list.h"
#include "app/main_dialog.h"
#include "app/number_text_qt.h"
#include "app/plan_window.h"
#include "app/shape_dlg.h"
#include "app/subcycle_command.h"
#include "app/value_list.h"
#include "device/operation_texts.h"
#include "files/definition_file.h"
#include "files/definition_keys.h"
#include "files/export_file.h"
#include "files/file_review.h"
#include "files/line_list.h"
#include "qtshared/native_path.h"
#include "qtshared/program_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

const char* const kIniFilter = "Waveform Definition Files (*.ini)"; // 1012
const char* const kInxFilter = "Waveform Definition Files (*.inx)"; // 1020

// "4", "4 and 5", "4, 5 and 6": the presets from first to last.
QString PresetRange(int first, int last)
{
    QString text = QString::number(first);
    for (int preset = first + 1; preset <= last; ++preset)
        text += (preset == last ? QStringLiteral(" and ") : QStringLiteral(", ")) +
                QString::number(preset);
    return text;
}

// The question before an import that resets presets the file has no values for; empty when
// the file holds all seven.
QString ImportResetQuestion(const DefinitionCount& count)
{
    const int whole = std::min(count.m_nWhole, kExportPresetCount);
    if (whole == kExportPresetCount)
        return {};
    QString reason;
    if (count.m_nInPart > whole)
        reason = QStringLiteral("the file ends in the middle of preset %1").arg(whole + 1);
    else if (whole == 0)
        reason = QStringLiteral("the file holds no preset");
    else
        reason = QStringLiteral("the file holds preset%1 %2 only")
                     .arg(whole == 1 ? "" : "s", PresetRange(1, whole));
    return QStringLiteral("Importing this file resets preset%1 %2 on the generator to the "
                          "default waveform: %3. Import it anyway?")
        .arg(whole + 1 == kExportPresetCount ? "" : "s", PresetRange(whole + 1, kExportPresetCount),
             reason);
}

} // namespace

// A field the controls cannot take ("Enter a number.") stops each command before anything is
// sent: going on would send what the field held before, or to the preset selected before.
void CMainDialog::OnWriteWaveforms()
{
    if (PlanRuns())
        return;
    if (!StoreControls())
        return;
    NoteAction("Write waveforms", m_strDefinitionFile);
    if (m_sequencer.StartWriteWaveforms(m_def))
        LoadControls();
}

void CMainDialog::OnTrigger()
{
    if (PlanRuns())
        return;
    if (!StoreControls())
        return;
    NoteAction("Trigger");
    if (m_sequencer.StartTrigger(m_def))
        LoadControls();
}

void CMainDialog::OnSet()
{
    if (PlanRuns())
        return;
    if (!StoreControls())
        return;
    NoteAction("Set frequency");
    RecomputeWaveforms(); // the views follow the frequency typed, sent or refused
    if (m_sequencer.StartSetFrequency(m_def.m_fFrequency))
        LoadControls();
}

// The radio is already checked when this runs, so the store takes its position as the preset.
void CMainDialog::OnPresetClicked(int position)
{
    if (PlanRuns()) {
        LoadPreset(); // the radio of the preset still in the editor
        return;
    }
    if (!ConfirmReplacingEdits()) {
        LoadPreset(); // the radio of the preset still in the editor
        return;
    }
    if (!StoreControls())
        return;
    NoteAction("Select preset");
    const bool bStarted =
        position == 0 ? m_sequencer.StartSelectNone(m_def) : m_sequencer.StartSelectPreset(m_def);
    if (bStarted)
        LoadControls();
}

// F4 and the hidden button: the controls are not stored first, so text typed but not yet
// taken in reverts when the operation shows the members. While anything runs the read waits
// until it has ended.
void CMainDialog::OnCalibrate()
{
    if (PlanRuns())
        return;
    NoteAction("Read calibration");
    m_sequencer.StartCalibrate();
}

void CMainDialog::OnRereadAndRedraw()
{
    RereadAndRedraw();
}

void CMainDialog::RereadAndRedraw()
{
    StoreControls();
    RecomputeWaveforms();
    LoadControls();
}

// Every change of an angle: read the controls and recompute, but show nothing, so that
// the text being typed stays as it is. The frequency or duration another field holds is
// taken only when it reads, without a message for each keystroke elsewhere.
void CMainDialog::OnAngleTextChanged()
{
    OnFieldTextChanged();
}

void CMainDialog::OnHarmonicDoubleClick(bool transient, int row)
{
    HarmonicEditHooks hooks;
    hooks.isBusy = [this] { return m_sequencer.IsBusy(); };
    hooks.recompute = [this] { RecomputeWaveforms(); };
    hooks.listName =
        transient ? QStringLiteral("transient waveform") : QStringLiteral("normal waveform");
    OnHarmonicListDoubleClick(this, transient ? *m_pTransientList : *m_pNormalList,
                              transient ? m_def.TransientTable() : m_def.NormalTable(), row, hooks);
}

// Both lists are edited in place as well; a refused cell or paste is said beside the status
// line, and every change is a step of the history like any other edit.
void CMainDialog::CreateCellEditing()
{
    for (const bool transient : {false, true}) {
        CHarmonicCellEditing::Hooks hooks;
        hooks.isBusy = [this] { return m_sequencer.IsBusy(); };
        hooks.table = [this, transient] {
            return transient ? m_def.TransientTable() : m_def.NormalTable();
        };
        hooks.changed = [this] {
            RefreshHarmonicLists(); // in percent of the fundamental, a fundamental moves its row
            RecomputeWaveforms();
        };
        hooks.units = [this] { return m_units; };
        hooks.tell = [this](const QString& problem) {
            if (problem.isEmpty()) {
                CheckFields();
                return;
            }
            m_pRefusalLabel->setText(problem);
            m_pRefusalLabel->setToolTip(problem);
            m_pRefusalLabel->show();
        };
        m_arCellEditing[transient ? 1 : 0] =
            new CHarmonicCellEditing(transient ? *m_pTransientList : *m_pNormalList, hooks);
    }
}

void CMainDialog::RefreshHarmonicLists()
{
    for (int row = 0; row < kShownSlotCount; ++row) {
        RefreshHarmonicRow(*m_pNormalList, std::as_const(m_def).NormalTable(), row, m_units);
        RefreshHarmonicRow(*m_pTransientList, std::as_const(m_def).TransientTable(), row, m_units);
    }
}

// The unit the lists show amplitudes in: a way of reading the definition, kept in the settings,
// never a change of it.
QComboBox* CMainDialog::CreateUnitChoice()
{
    m_units = HarmonicUnits::FromSettings();
    auto* units = new QComboBox;
    units->setObjectName(QStringLiteral("harmonicUnits"));
    for (const HarmonicUnit unit : {HarmonicUnit::percentOfFullScale,
                                    HarmonicUnit::percentOfFundamental, HarmonicUnit::rms}) {
        HarmonicUnits shown = m_units;
        shown.unit = unit;
        units->addItem(shown.Name());
    }
    units->setCurrentIndex(static_cast<int>(m_units.unit));
    units->setToolTip(QStringLiteral(
        "The unit of the amplitudes in both lists, shown and typed: percent of full scale (as "
        "the definition keeps them), percent of the channel's fundamental (the fundamental "
        "itself in percent of full scale), or V and A rms at the output (full scale 55 V rms and "
        "1000 A rms, times the channel's amplifier gain from the settings, Units/GainV1 ...)."));
    connect(units, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_units.unit = static_cast<HarmonicUnit>(index);
        m_units.Save();
        RefreshHarmonicLists();
    });
    return units;
}

void CMainDialog::OnSubcycle()
{
    if (RunSubcycleCommand(this, m_def))
        RecomputeWaveforms();
}

// The shape goes onto the editor's definition as typed: its angles place the channels.
void CMainDialog::OnNewFromShape()
{
    CShapeDlg dlg(m_def, this);
    dlg.SetChooseTableFn([this](QWidget* parent) {
        FileDialogRequest request;
        request.m_strFilter = QStringLiteral("Harmonic tables (*.csv *.txt);;All files (*)");
        request.m_strFolder = LastFileFolder();
        return NoteChosenFile(m_prompts.fnOpenFile(parent, request));
    });
    if (dlg.exec() == QDialog::Accepted)
        TakeMadeDefinition(dlg.Definition());
}

void CMainDialog::OnFitRecording()
{
    CFitRecordingDlg dlg(this);
    dlg.SetChooseRecordingFn([this](QWidget* parent) {
        FileDialogRequest request;
        request.m_strFilter = QStringLiteral("Recordings (*.cfg *.cff *.csv *.txt);;All files (*)");
        request.m_strFolder = LastFileFolder();
        return NoteChosenFile(m_prompts.fnOpenFile(parent, request));
    });
    if (dlg.exec() == QDialog::Accepted)
        TakeMadeDefinition(dlg.Definition());
}

void CMainDialog::TakeMadeDefinition(const WaveformDefinition& def)
{
    const int nPreset = m_def.m_nPreset;
    m_def = def;
    m_def.m_nPreset = nPreset;
    ShowDefinitionChanged(); // an edit of its own: marked, undoable, asked about
}

// After the definition was replaced: lists, graphs and controls show it.
void CMainDialog::ShowDefinitionChanged()
{
    FillHarmonicList();
    RecomputeWaveforms();
    LoadControls();
}

FileDialogRequest CMainDialog::DefinitionFileRequest(const char* szExtension) const
{
    const bool bExport = QString::fromLatin1(szExtension) == QStringLiteral("inx");
    FileDialogRequest request;
    request.m_strFilter = QString::fromLatin1(bExport ? kInxFilter : kIniFilter);
    request.m_strDefaultSuffix = QString::fromLatin1(szExtension);
    request.m_strFolder = LastFileFolder();
    return request;
}

// File dialogs open where the operator last chose a file, as long as that folder is there;
// the first time, in the Quarvex folder of the documents.
QString CMainDialog::LastFileFolder() const
{
    const QString last = ProgramSettings().value(QStringLiteral("Files/LastFolder")).toString();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : DefinitionFolder();
}

// "Save Graph As..." on either graph asks through the dialog's own file prompt, in the folder
// last used, like every other file the dialog writes.
void CMainDialog::OfferGraphSaving()
{
    for (CGraphView* view : {m_pNormalView, m_pTransientView}) {
        view->SetSaveNameFn([this](QWidget*) {
            FileDialogRequest request;
            request.m_strFilter = CWaveformGraph::FileFilter();
            request.m_strDefaultSuffix = QStringLiteral("png");
            request.m_strFolder = LastFileFolder();
            return NoteChosenFile(m_prompts.fnSaveFile(this, request));
        });
    }
}

QString CMainDialog::NoteChosenFile(const QString& path)
{
    if (!path.isEmpty())
        ProgramSettings().setValue(QStringLiteral("Files/LastFolder"),
                                   QFileInfo(path).absolutePath());
    return path;
}

void CMainDialog::OnSave()
{
    SaveDefinition(SaveName::ask);
}

// The Save button, Ctrl+Shift+S and Ctrl+S take the controls in by one store, which stops at an
// edit that is no number before any file is chosen or written; only the name differs: Ctrl+S
// keeps the definition's own file once it has one.
void CMainDialog::SaveDefinition(SaveName name)
{
    if (!StoreWholeControls())
        return;
    QString path = name == SaveName::currentFile ? m_strDefinitionFile : QString();
    if (path.isEmpty())
        path = NoteChosenFile(m_prompts.fnSaveFile(this, DefinitionFileRequest("ini")));
    if (path.isEmpty())
        return;
    const FileResult result = SaveDefinitionFile(NativePath(path), m_def);
    if (result != frOk) {
        MessageBox(FileResultMessage(result));
        LogFileOperation("Save", path, {OutcomeKind::fileError, FileResultMessage(result)});
        return;
    }
    NoteDefinitionFile(path);
    LogFileOperation("Save", path, {OutcomeKind::done, OperationTexts::kDone});
}

// The controls are not stored first: the file replaces what they hold.
void CMainDialog::OnLoad()
{
    if (!ConfirmReplacingEdits())
        return;
    const QString path = NoteChosenFile(m_prompts.fnOpenFile(this, DefinitionFileRequest("ini")));
    if (!path.isEmpty())
        LoadDefinitionFrom(path);
}

void CMainDialog::LoadDefinitionFrom(const QString& path)
{
    CLineList lines;
    FileReview review;
    const FileResult result =
        ReadReviewedFile(NativePath(path), false, FileCompleteness::whole, lines, review);
    if (result != frOk) {
        MessageBox(FileResultMessage(result));
        LogFileOperation("Load", path, {OutcomeKind::fileError, FileResultMessage(result)});
        return;
    }
    if (RefuseExportFile(lines, path))
        return;
    const CLineList fileTexts = lines; // the load takes its lines out of the list
    LoadDefinition(m_def, lines);
    ShowDefinitionChanged();
    ShowUnreadableFileTexts(fileTexts);
    NoteDefinitionFile(path);
    // Loaded as ever, but what the file lacked or could not give is said, not hidden; what
    // cannot be sent is named in the same message, and stays marked until it is mended.
    const QString refused = LoadedValuesRefused();
    QString message;
    if (!review.IsClean())
        message = "The file was loaded, but it is not complete or not sound. " +
                  QString::fromStdString(review.Summary());
    if (!refused.isEmpty())
        message += (message.isEmpty() ? QString() : QStringLiteral("\n\n")) + refused;
    if (!message.isEmpty())
        MessageBox(message.toStdString());
    if (refused.isEmpty())
        LogFileOperation("Load", path, {OutcomeKind::done, OperationTexts::kDone});
    else
        LogFileOperation("Load", path, {OutcomeKind::valuesRefused, refused.toStdString()});
}

// A frequency, duration or angle the file gives as no number ("nan") is loaded as 0, which the
// generator would take: its edit shows the file's own text instead, so the check refuses it as
// it refuses the same text typed.
void CMainDialog::ShowUnreadableFileTexts(CLineList fileTexts)
{
    const bool bWasExchanging = m_bExchanging;
    m_bExchanging = true;
    const auto& fields = kAngleFields;
    const std::vector<DefinitionKey>& keys = DefinitionKeys();
    for (std::size_t nKey = 0; nKey < keys.size(); ++nKey) {
        const DefinitionKey& key = keys[nKey];
        QLineEdit* edit = nullptr;
        if (key.m_nKind == kkCycles)
            edit = m_pCyclesEdit;
        else if (key.m_nKind == kkDouble && key.m_pDouble == &WaveformDefinition::m_fFrequency)
            edit = m_pFrequencyEdit;
        else if (const auto angle = std::find(fields.begin(), fields.end(), key.m_pDouble);
                 key.m_nKind == kkDouble && angle != fields.end())
            edit = m_arAngleEdits[static_cast<std::size_t>(angle - fields.begin())];
        const std::optional<std::u16string_view> text =
            edit != nullptr ? fileTexts.Take(static_cast<int>(nKey)) : std::nullopt;
        if (!text)
            continue;
        const QString value = QString::fromStdU16String(std::u16string(*text)).trimmed();
        const bool whole = edit == m_pCyclesEdit ? ReadWholeInteger(value).has_value()
                                                 : ParseWholeDouble(U16View(value)).has_value();
        if (!whole)
            edit->setText(value);
    }
    m_bExchanging = bWasExchanging;
    CheckFields();
}

// "These values cannot be sent to the generator until they are mended: ..." or empty.
QString CMainDialog::LoadedValuesRefused() const
{
    const QStringList problems = FieldProblems();
    if (problems.isEmpty())
        return {};
    return QStringLiteral("These values cannot be sent to the generator until they are "
                          "mended; Write Waveforms stays refused meanwhile:\n") +
           problems.join(u'\n');
}

// An export file holds the definitions of several presets one after another; Load would take
// the first of them without a word, so it is refused with what to do instead.
bool CMainDialog::RefuseExportFile(const CLineList& lines, const QString& path)
{
    const DefinitionCount count = CountDefinitions(lines);
    if (count.m_nInPart < 2)
        return false;
    const std::string message =
        QStringLiteral("This is an export file with the definitions of %1 presets; Load "
                       "takes a file of one definition (.ini). Use Import to send an "
                       "export file to the generator.")
            .arg(count.m_nInPart)
            .toStdString();
    MessageBox(message);
    LogFileOperation("Load", path, {OutcomeKind::fileError, message});
    return true;
}

// The controls are not stored: the presets read replace what they hold.
// The presets are read one after the other into the editor, so edits not saved are asked for
// first, as every other action that replaces them asks.
void CMainDialog::OnExport()
{
    if (!ConfirmReplacingEdits())
        return;
    const QString path = NoteChosenFile(m_prompts.fnSaveFile(this, DefinitionFileRequest("inx")));
    if (path.isEmpty())
        return;
    auto pFile = std::make_unique<CExportFile>();
    if (const FileResult nResult = pFile->Create(NativePath(path)); nResult != frOk) {
        MessageBox(FileResultMessage(nResult));
        return;
    }
    NoteAction("Export", path);
    m_pExportFile = std::move(pFile);
    m_sequencer.StartExport(m_def);
}

void CMainDialog::OnImport()
{
    if (!ConfirmReplacingEdits())
        return;
    const QString path = NoteChosenFile(m_prompts.fnOpenFile(this, DefinitionFileRequest("inx")));
    if (path.isEmpty())
        return;
    CLineList lines;
    if (!ReadImportFile(path, lines))
        return;
    NoteAction("Import", path);
    m_sequencer.StartImport(std::move(lines), m_def);
}

// The file is read once: what the operator is asked about is what is sent, even when the file
// changes while the question is open. Presets the file holds no values for are reset on the
// generator by the import, which an operator who picked a short or cut-off file would not
// expect: they are named first.
bool CMainDialog::ReadImportFile(const QString& path, CLineList& lines)
{
    std::vector<std::uint8_t> bytes;
    FileReview review;
    FileResult result = ReadDefinitionFileBytes(NativePath(path), bytes);
    if (result == frOk)
        result = ReadReviewedText(bytes, true, FileCompleteness::whole, lines, review);
    if (result != frOk) {
        MessageBox(FileResultMessage(result));
        LogFileOperation("Import", path, {OutcomeKind::fileError, FileResultMessage(result)});
        return false;
    }
    QString question = ImportResetQuestion(CountDefinitions(lines));
    // Missing sections are the question above; keys or values the sections lack are said too.
    if (!question.isEmpty())
        review = ReviewFileBytes(bytes, true, FileCompleteness::partial);
    if (!review.IsClean())
        question = "The file is not sound: " + QString::fromStdString(review.Summary()) + " " +
                   (question.isEmpty() ? QStringLiteral("Import it anyway?") : question);
    return question.isEmpty() || m_prompts.fnConfirm(this, question);
}

void CMainDialog::OnCopy()
{
    if (!StoreWholeControls())
        return;
    m_copyBuffer.Copy(m_def);
    ApplyEnablingRules(false);
    // On a list, the rows selected also go to the clipboard, as a spreadsheet takes them.
    for (CHarmonicCellEditing* cells : m_arCellEditing)
        if (cells->parent() == focusWidget())
            QApplication::clipboard()->setText(cells->CopySelection());
}

void CMainDialog::OnPaste()
{
    if (!ConfirmReplacingEdits())
        return;
    if (m_copyBuffer.Paste(m_def))
        ShowDefinitionChanged();
}

void CMainDialog::OnReset()
{
    if (!ConfirmReplacingEdits())
        return;
    ResetDefinition(m_def);
    ShowDefinitionChanged();
}

bool CMainDialog::PlanRuns() const
{
    return m_pPlanWindow != nullptr && m_pPlanWindow->IsRunning();
}

// The window is made once and kept, so that a plan opened stays there; while it runs, the
// window's own device actions are refused through the enabling rules.
void CMainDialog::OnTestPlan()
{
    if (m_pPlanWindow == nullptr) {
        m_pPlanWindow = new CPlanWindow(
            m_session,
            [this] { return QString::fromStdString(m_session.Link().ChosenPort().DisplayName()); },
            this);
        m_pPlanWindow->SetPrompts(m_prompts);
        connect(m_pPlanWindow, &CPlanWindow::RunningChanged, this, [this] { EnableControls(); });
    }
    m_pPlanWindow->show();
    m_pPlanWindow->raise();
    m_pPlanWindow->activateWindow();
}
