#include "app/harmonic_value_dlg.h"

#include "app/field_mark.h"
#include "app/form_controls.h"
#include "app/number_text_qt.h"
#include "app/string_table.h"
#include "ui_harmonic_value_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

const char* const kGeometryKey = "Window/HarmonicValueGeometry";
// The widest text an edit shows: a phase a preset holds, a calibration scaler.
const char* const kWidestEditText = "-000.000";

} // namespace

// The form: a column per channel under its name, the amplitudes above the phases with their
// captions on the left and their ranges on the right, OK and Cancel centred below.
CHarmonicValueDlg::CHarmonicValueDlg(QWidget* parent)
    : CValueDialog(parent, kGeometryKey), m_pUi(std::make_unique<Ui::CHarmonicValueDlg>())
{
    m_pUi->setupUi(this);
    NameControlsById(*this);
    setObjectName(ControlName(IDD));
    TakeFormSize();
    const Ui::CHarmonicValueDlg& ui = *m_pUi;
    m_arAmplitudeEdits = {ui.amplitudeEditV1, ui.amplitudeEditV2, ui.amplitudeEditV3,
                          ui.amplitudeEditVN, ui.amplitudeEditI1, ui.amplitudeEditI2,
                          ui.amplitudeEditI3, ui.amplitudeEditIN};
    m_arPhaseEdits = {ui.phaseEditV1, ui.phaseEditV2, ui.phaseEditV3, ui.phaseEditVN,
                      ui.phaseEditI1, ui.phaseEditI2, ui.phaseEditI3, ui.phaseEditIN};
    for (int c = 0; c < kChannelCount; ++c)
        for (QLineEdit* edit : {m_arAmplitudeEdits[c], m_arPhaseEdits[c]}) {
            FitEditTo(edit, QString::fromLatin1(kWidestEditText));
            connect(edit, &QLineEdit::textChanged, this, &CHarmonicValueDlg::CheckEdits);
        }
    connect(ui.okButton, &QPushButton::clicked, this, &CHarmonicValueDlg::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &CHarmonicValueDlg::reject);
}

CHarmonicValueDlg::~CHarmonicValueDlg() = default;

void CHarmonicValueDlg::SetValues(const ChannelValues& amplitudes, const ChannelValues& phases)
{
    m_fAmplitude = amplitudes;
    m_fPhase = phases;
}

void CHarmonicValueDlg::OnInitDialog()
{
    if (m_bScalerMode) {
        m_pUi->amplitudeLabel->setText(QString::fromLatin1(Strings::kScaler));
        m_pUi->amplitudeHint->setText(QString::fromLatin1(Strings::kUnityHint));
    }
    if (m_bPhaseRowHidden) {
        m_pUi->phaseLabel->hide();
        m_pUi->phaseHint->hide();
        for (QLineEdit* edit : m_arPhaseEdits)
            edit->hide();
    }
    const int amplitudeDecimals = m_bScalerMode ? 3 : 2;
    for (int c = 0; c < kChannelCount; ++c) {
        m_strAmplitude[c] = FixedText(m_fAmplitude[c], amplitudeDecimals);
        m_strPhase[c] = FixedText(m_fPhase[c], 2);
        m_arAmplitudeEdits[c]->setText(m_strAmplitude[c]);
        m_arPhaseEdits[c]->setText(m_strPhase[c]);
    }
}

QString CHarmonicValueDlg::EditProblem(const QLineEdit* edit) const
{
    const auto amplitude = std::find(m_arAmplitudeEdits.begin(), m_arAmplitudeEdits.end(), edit);
    const bool bAmplitude = amplitude != m_arAmplitudeEdits.end();
    const auto phase = std::find(m_arPhaseEdits.begin(), m_arPhaseEdits.end(), edit);
    if (!bAmplitude && (phase == m_arPhaseEdits.end() || m_bPhaseRowHidden))
        return {}; // the hidden phases only carry their values through
    const auto channel = static_cast<std::size_t>(
        bAmplitude ? amplitude - m_arAmplitudeEdits.begin() : phase - m_arPhaseEdits.begin());
    const QString field = QStringLiteral("%1 %2").arg(
        QString::fromLatin1(kChannelNames[channel]),
        bAmplitude ? (m_bScalerMode ? QStringLiteral("scaler") : QStringLiteral("amplitude"))
                   : QStringLiteral("phase"));
    const std::optional<double> value = ParseWholeDouble(U16View(edit->text()));
    if (!value)
        return QStringLiteral("%1: enter a number.").arg(field);
    const std::optional<Range>& range = bAmplitude ? m_amplitudeRange : m_phaseRange;
    if (range && (*value < range->lowest || *value > range->highest)) {
        const QString unit = QString::fromUtf8(range->unit);
        return QStringLiteral("%1 %2%5 is outside %3%5 to %4%5.")
            .arg(field, edit->text().trimmed(), FromAscii(FormatShortest(range->lowest)),
                 FromAscii(FormatShortest(range->highest)), unit);
    }
    return {};
}

// Each edit marked while typed; OK only while every edit holds a value the caller keeps.
void CHarmonicValueDlg::CheckEdits()
{
    QString first;
    for (int c = 0; c < kChannelCount; ++c)
        for (QLineEdit* edit : {m_arAmplitudeEdits[c], m_arPhaseEdits[c]}) {
            const QString problem = EditProblem(edit);
            MarkFieldProblem(edit, problem);
            if (first.isEmpty())
                first = problem;
        }
    m_pUi->okButton->setEnabled(first.isEmpty());
    m_pUi->okButton->setToolTip(first);
}

// Every edit is read, the hidden phase edits too. Text that is not a number, an empty edit and
// a value outside the caller's range are refused: the dialog stays open on the first of them.
void CHarmonicValueDlg::accept()
{
    for (int c = 0; c < kChannelCount; ++c)
        for (QLineEdit* edit : {m_arAmplitudeEdits[c], m_arPhaseEdits[c]})
            if (!EditProblem(edit).isEmpty()) {
                CheckEdits();
                edit->setFocus();
                edit->selectAll();
                return;
            }
    for (int c = 0; c < kChannelCount; ++c) {
        m_strAmplitude[c] = m_arAmplitudeEdits[c]->text();
        m_strPhase[c] = m_arPhaseEdits[c]->text();
        m_fAmplitude[c] = ReadLeadingDouble(m_strAmplitude[c]);
        m_fPhase[c] = ReadLeadingDouble(m_strPhase[c]);
    }
    QDialog::accept();
}
