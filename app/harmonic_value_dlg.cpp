#include "app/harmonic_value_dlg.h"

#include "app/dialog_template.h"
#include "app/field_mark.h"
#include "app/number_text_qt.h"
#include "app/string_table.h"
#include "app/window_geometry.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using K = ControlKind;

const char* const kGeometryKey = "Window/HarmonicValueGeometry";
// The widest text an edit shows: a phase a preset holds, a calibration scaler.
const char* const kWidestEditText = "-000.000";

// The template of dialog 130 in creation and tab order: a column per channel, 40 units apart,
// with its name, its amplitude edit and its phase edit. The labels are 2 units higher and 4
// taller than the template's 8: the label font here may be larger.
const ControlSpec kControls[] = {
    {0, K::kStaticCentre, "V1", 52, 18, 15, 12},
    {0, K::kStaticCentre, "V2", 92, 18, 15, 12},
    {0, K::kStaticCentre, "V3", 132, 18, 15, 12},
    {0, K::kStaticCentre, "VN", 172, 18, 15, 12},
    {0, K::kStaticCentre, "I1", 212, 18, 15, 12},
    {0, K::kStaticCentre, "I2", 252, 18, 15, 12},
    {0, K::kStaticCentre, "I3", 292, 18, 15, 12},
    {0, K::kStaticCentre, "IN", 332, 18, 15, 12},
    {CHarmonicValueDlg::IDC_AMPLITUDE_LABEL, K::kStaticRight, "Amplitude", 7, 31, 35, 12},
    {1189, K::kEdit, "", 45, 31, 30, 13},
    {1004, K::kEdit, "", 85, 31, 30, 13},
    {1005, K::kEdit, "", 125, 31, 30, 13},
    {1006, K::kEdit, "", 165, 31, 30, 13},
    {1007, K::kEdit, "", 205, 31, 30, 13},
    {1008, K::kEdit, "", 245, 31, 30, 13},
    {1009, K::kEdit, "", 285, 31, 30, 13},
    {1010, K::kEdit, "", 325, 31, 30, 13},
    {CHarmonicValueDlg::IDC_PHASE_LABEL, K::kStaticRight, "Phase", 7, 51, 35, 12},
    {1190, K::kEdit, "", 45, 51, 30, 13},
    {1191, K::kEdit, "", 85, 51, 30, 13},
    {1192, K::kEdit, "", 125, 51, 30, 13},
    {1193, K::kEdit, "", 165, 51, 30, 13},
    {1194, K::kEdit, "", 205, 51, 30, 13},
    {1195, K::kEdit, "", 245, 51, 30, 13},
    {1196, K::kEdit, "", 285, 51, 30, 13},
    {1197, K::kEdit, "", 325, 51, 30, 13},
    {1, K::kButton, "OK", 152, 89, 50, 14, ControlRole::kUntouched, kDefaultButton},
    {2, K::kButton, "Cancel", 206, 89, 50, 14},
    {CHarmonicValueDlg::IDC_AMPLITUDE_HINT, K::kStatic, "(0-100%)", 360, 31, 60, 12},
    {CHarmonicValueDlg::IDC_PHASE_HINT, K::kStatic, "(degrees)", 360, 51, 60, 12},
};

} // namespace

std::span<const ControlSpec> CHarmonicValueDlg::ControlTable()
{
    return kControls;
}

CHarmonicValueDlg::CHarmonicValueDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(ControlName(IDD));
    setWindowTitle(QStringLiteral("Harmonic Amplitude and Phase"));
    CreateControls();
}

// A column per channel under its name, the amplitudes above the phases with their captions on
// the left and their ranges on the right, OK and Cancel centred below.
void CHarmonicValueDlg::ArrangeControls(CDialogControls& controls)
{
    auto* grid = new QGridLayout;
    grid->addWidget(m_pAmplitudeLabel, 1, 0);
    grid->addWidget(m_pPhaseLabel, 2, 0);
    for (int c = 0; c < kChannelCount; ++c) {
        grid->addWidget(controls.Beside(m_pAmplitudeLabel, c - kChannelCount), 0, c + 1);
        grid->addWidget(m_arAmplitudeEdits[c], 1, c + 1);
        grid->addWidget(m_arPhaseEdits[c], 2, c + 1);
        grid->setColumnStretch(c + 1, 1);
    }
    grid->addWidget(m_pAmplitudeHint, 1, kChannelCount + 1);
    grid->addWidget(m_pPhaseHint, 2, kChannelCount + 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pOkButton);
    buttons->addWidget(controls.Get<QPushButton>(2));
    buttons->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addStretch(1);
    root->addLayout(buttons);
    RestoreTableTabOrder(controls);
}

// As compact as its contents allow (the edits' own hint is many characters wider than the
// numbers they hold), and no smaller than the template's dialog.
QSize CHarmonicValueDlg::sizeHint() const
{
    return minimumSizeHint().expandedTo(DialogUnitSize(431, 114));
}

void CHarmonicValueDlg::FitEditsToFont()
{
    for (int c = 0; c < kChannelCount; ++c)
        for (QLineEdit* edit : {m_arAmplitudeEdits[c], m_arPhaseEdits[c]})
            edit->setMinimumWidth(EditWidthFor(*edit, QString::fromLatin1(kWidestEditText)));
}

void CHarmonicValueDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        FitEditsToFont();
    QDialog::changeEvent(event);
}

void CHarmonicValueDlg::done(int result)
{
    if (m_bInitialised) // a dialog never shown has no place of its own to keep
        SaveWindowGeometry(*this, kGeometryKey);
    QDialog::done(result);
}

void CHarmonicValueDlg::CreateControls()
{
    CDialogControls controls = CreateTableControls(this, kControls);
    for (int c = 0; c < kChannelCount; ++c) {
        m_arAmplitudeEdits[c] = controls.Get<QLineEdit>(kAmplitudeEditIds[c]);
        m_arPhaseEdits[c] = controls.Get<QLineEdit>(kPhaseEditIds[c]);
    }
    m_pAmplitudeLabel = controls.Get<QLabel>(IDC_AMPLITUDE_LABEL);
    m_pAmplitudeHint = controls.Get<QLabel>(IDC_AMPLITUDE_HINT);
    m_pPhaseLabel = controls.Get<QLabel>(IDC_PHASE_LABEL);
    m_pPhaseHint = controls.Get<QLabel>(IDC_PHASE_HINT);
    m_pOkButton = controls.Get<QPushButton>(1);
    auto* cancel = controls.Get<QPushButton>(2);
    ArrangeControls(controls);
    controls.RequireWhole();
    connect(m_pOkButton, &QPushButton::clicked, this, &CHarmonicValueDlg::accept);
    for (int c = 0; c < kChannelCount; ++c) {
        connect(m_arAmplitudeEdits[c], &QLineEdit::textChanged, this,
                &CHarmonicValueDlg::CheckEdits);
        connect(m_arPhaseEdits[c], &QLineEdit::textChanged, this, &CHarmonicValueDlg::CheckEdits);
    }
    connect(cancel, &QPushButton::clicked, this, &CHarmonicValueDlg::reject);
}

void CHarmonicValueDlg::SetValues(const ChannelValues& amplitudes, const ChannelValues& phases)
{
    m_fAmplitude = amplitudes;
    m_fPhase = phases;
}

void CHarmonicValueDlg::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CHarmonicValueDlg::OnInitDialog()
{
    if (m_bScalerMode) {
        m_pAmplitudeLabel->setText(QString::fromLatin1(Strings::kScaler));
        m_pAmplitudeHint->setText(QString::fromLatin1(Strings::kUnityHint));
    }
    if (m_bPhaseRowHidden) {
        m_pPhaseLabel->hide();
        m_pPhaseHint->hide();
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
    FitEditsToFont();
    RestoreWindowGeometry(*this, kGeometryKey);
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
    m_pOkButton->setEnabled(first.isEmpty());
    m_pOkButton->setToolTip(first);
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
