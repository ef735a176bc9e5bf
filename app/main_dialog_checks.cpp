// The main window's edits checked as they are typed: an angle, the frequency or the duration
// that a command would refuse is marked with the reason, and the commands that would send it
// are disabled until it is put right. The limits are the generator's own, from the device
// layer: what the preset block holds for the angles, what the frequency and trigger registers
// hold for the frequency and the duration.
#include "app/field_mark.h"
#include "app/main_dialog.h"
#include "app/number_text_qt.h"
#include "app/string_table.h"
#include "device/preset_block.h"
#include "device/register_map.h"

#include <QLineEdit>

namespace {

using Strings::kEnterInteger;
using Strings::kEnterNumber;

QString FirstProblem(const std::vector<std::string>& problems)
{
    return problems.empty() ? QString() : QString::fromStdString(problems.front());
}

} // namespace

void CMainDialog::ConnectFieldChecks()
{
    for (QLineEdit* edit : m_arAngleEdits)
        connect(edit, &QLineEdit::textChanged, this, &CMainDialog::CheckFields);
    connect(m_pFrequencyEdit, &QLineEdit::textChanged, this, &CMainDialog::CheckFields);
    connect(m_pCyclesEdit, &QLineEdit::textChanged, this, &CMainDialog::CheckFields);
}

// The angle alone in an otherwise default definition: the preset block names it if it does
// not fit.
QString CMainDialog::AngleProblem(int index) const
{
    const std::optional<double> angle = ParseWholeDouble(U16View(m_arAngleEdits[index]->text()));
    if (!angle)
        return QString::fromLatin1(kEnterNumber);
    WaveformDefinition probe;
    probe.*kAngleFields[index] = *angle;
    return FirstProblem(PresetBlockProblems(probe));
}

QString CMainDialog::FrequencyProblem() const
{
    const std::optional<double> frequency = ParseWholeDouble(U16View(m_pFrequencyEdit->text()));
    if (!frequency)
        return QString::fromLatin1(kEnterNumber);
    const std::optional<std::string> problem = FrequencyRegisterProblem(*frequency);
    return problem ? QString::fromStdString(*problem) : QString();
}

// The inrush preset sends no duration, so its edit (disabled then) is not checked.
QString CMainDialog::CyclesProblem() const
{
    if (IsInrushPreset(m_def.m_nPreset))
        return {};
    const std::optional<int> cycles = ReadWholeInteger(m_pCyclesEdit->text());
    if (!cycles)
        return QString::fromLatin1(kEnterInteger);
    WaveformDefinition probe = m_def;
    probe.m_nTransientCycles = *cycles;
    const std::optional<std::string> problem = TriggerRegisterProblem(probe);
    return problem ? QString::fromStdString(*problem) : QString();
}

bool CMainDialog::StoreWholeControls()
{
    for (QLineEdit* edit : m_arAngleEdits)
        if (!ParseWholeDouble(U16View(edit->text())))
            return FailExchange(edit, kEnterNumber);
    if (!ParseWholeDouble(U16View(m_pFrequencyEdit->text())))
        return FailExchange(m_pFrequencyEdit, kEnterNumber);
    if (!IsInrushPreset(m_def.m_nPreset) && !ReadWholeInteger(m_pCyclesEdit->text()))
        return FailExchange(m_pCyclesEdit, kEnterInteger);
    return StoreControls();
}

void CMainDialog::CheckFields()
{
    bool bAngleProblem = false;
    for (int i = 0; i < kAngleCount; ++i) {
        const QString problem = AngleProblem(i);
        MarkFieldProblem(m_arAngleEdits[i], problem);
        bAngleProblem = bAngleProblem || !problem.isEmpty();
    }
    const QString frequency = FrequencyProblem();
    MarkFieldProblem(m_pFrequencyEdit, frequency);
    const QString cycles = CyclesProblem();
    MarkFieldProblem(m_pCyclesEdit, cycles);
    m_fieldsState.m_bAnglesOk = !bAngleProblem;
    m_fieldsState.m_bFrequencyOk = frequency.isEmpty();
    m_fieldsState.m_bDurationOk = cycles.isEmpty();
    if (m_sequencer.IsBusy())
        return; // everything is disabled; the end of the operation checks again
    ApplyEnablingRules(false);
}
