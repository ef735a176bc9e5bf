// The main window's edits checked as they are typed: an angle, the frequency or the duration
// that a command would refuse is marked with the reason, and the commands that would send it
// are disabled until it is put right. The limits are the generator's own, from the device
// layer: what the preset block holds for the angles, what the frequency and trigger registers
// hold for the frequency and the duration.
#include "app/control_text.h"
#include "app/field_mark.h"
#include "app/main_dialog.h"
#include "app/number_text_qt.h"
#include "app/string_table.h"
#include "device/preset_block.h"
#include "device/register_map.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using Strings::kEnterInteger;
using Strings::kEnterNumber;

QString FirstProblem(const std::vector<std::string>& problems)
{
    return problems.empty() ? QString() : QString::fromStdString(problems.front());
}

// The edits' names as the operator reads them beside the edits, in the order of the angle
// edits.
const char* const kAngleNames[kAngleCount] = {
    "V1N angle",           "V12 angle",           "V23 angle",           "VI1 angle",
    "VI2 angle",           "VI3 angle",           "Transient V1N angle", "Transient V12 angle",
    "Transient V23 angle", "Transient VI1 angle", "Transient VI2 angle", "Transient VI3 angle"};

// "Frequency: Enter a number." where the reason does not name the field itself.
QString NamedProblem(const char* szField, const QString& problem)
{
    const QString field = QString::fromLatin1(szField);
    return problem.startsWith(field, Qt::CaseInsensitive) ? problem : field + ": " + problem;
}

// "Write Waveforms", "Write Waveforms and Set", "Write Waveforms, Set and Trigger".
QString CommandList(const QStringList& commands)
{
    if (commands.size() < 2)
        return commands.join(QString());
    return QStringList(commands.mid(0, commands.size() - 1)).join(QStringLiteral(", ")) +
           QStringLiteral(" and ") + commands.back();
}

} // namespace

void CMainDialog::ConnectFieldChecks()
{
    for (QLineEdit* edit : m_arAngleEdits)
        connect(edit, &QLineEdit::textChanged, this, &CMainDialog::CheckFields);
    for (QLineEdit* edit : {m_pFrequencyEdit, m_pCyclesEdit}) {
        connect(edit, &QLineEdit::textChanged, this, &CMainDialog::OnFieldTextChanged);
        connect(edit, &QLineEdit::textChanged, this, &CMainDialog::CheckFields);
    }
}

// The line beside the status that says why a command is refused: a disabled button alone does
// not tell the operator what to mend.
QLabel* CMainDialog::CreateRefusalLabel()
{
    m_pRefusalLabel = new QLabel;
    m_pRefusalLabel->setObjectName(QStringLiteral("refusal"));
    m_pRefusalLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_pRefusalLabel->setWordWrap(true);
    m_pRefusalLabel->hide();
    return m_pRefusalLabel;
}

// Every typed field is an edit of the definition like a harmonic: it goes in as it is typed,
// so the title marks it, the question before replacing the definition counts it, Undo takes it
// back and Save keeps it. Text that is no number yet changes nothing; the field check marks it.
void CMainDialog::OnFieldTextChanged()
{
    if (m_bExchanging)
        return;
    StoreTypedFields();
    RecomputeWaveforms();
}

void CMainDialog::StoreTypedFields()
{
    const bool bWasExchanging = m_bExchanging;
    m_bExchanging = true;
    StoreAngles();
    if (const auto frequency = ReadFrequency(m_pFrequencyEdit->text()))
        m_def.m_fFrequency = *frequency;
    if (const auto cycles = ReadCycles(m_pCyclesEdit->text()))
        m_def.m_nTransientCycles = *cycles;
    m_bExchanging = bWasExchanging;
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

QStringList CMainDialog::FieldProblems() const
{
    QStringList problems;
    for (int i = 0; i < kAngleCount; ++i)
        if (const QString problem = AngleProblem(i); !problem.isEmpty())
            problems << NamedProblem(kAngleNames[i], problem);
    if (const QString problem = FrequencyProblem(); !problem.isEmpty())
        problems << NamedProblem("Frequency", problem);
    if (const QString problem = CyclesProblem(); !problem.isEmpty())
        problems << NamedProblem("Transient duration", problem);
    return problems;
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
    ShowPlayedAngles(); // a refused angle is played as nothing
    QStringList refused;
    if (bAngleProblem || !frequency.isEmpty())
        refused << QStringLiteral("Write Waveforms");
    if (!frequency.isEmpty())
        refused << QStringLiteral("Set");
    if (!cycles.isEmpty())
        refused << QStringLiteral("Trigger");
    ShowRefusal(refused);
    m_fieldsState.m_bAnglesOk = !bAngleProblem;
    m_fieldsState.m_bFrequencyOk = frequency.isEmpty();
    m_fieldsState.m_bDurationOk = cycles.isEmpty();
    if (m_sequencer.IsBusy())
        return; // everything is disabled; the end of the operation checks again
    ApplyEnablingRules(false);
}

// Beside the status line: the first field to mend and the commands that wait for it.
void CMainDialog::ShowRefusal(const QStringList& refused)
{
    const QStringList problems = refused.isEmpty() ? QStringList() : FieldProblems();
    if (problems.isEmpty()) {
        m_pRefusalLabel->clear();
        m_pRefusalLabel->hide();
        return;
    }
    QString text = problems.front();
    if (problems.size() > 1)
        text += QStringLiteral(" (and %1 more)").arg(problems.size() - 1);
    text += QStringLiteral(" %1 %2 refused until it is mended.")
                .arg(QChar(0x2014))
                .arg(CommandList(refused));
    m_pRefusalLabel->setText(text);
    m_pRefusalLabel->setToolTip(problems.join(u'\n'));
    m_pRefusalLabel->show();
}
