#include "app/harmonic_value_dlg.h"

#include "app/dialog_template.h"
#include "app/number_text_qt.h"
#include "app/string_table.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Template texts and geometry, in dialog units.
constexpr int kColumnPitch = 40;

QLabel* AddStatic(QWidget* dialog, int id, const char* text, Qt::Alignment alignment, int x, int y,
                  int width)
{
    auto* label = new QLabel(QString::fromLatin1(text), dialog);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // A little taller than the template's 8 units: the label font here may be larger.
    PlaceControl(label, id, x, y - 2, width, 12);
    return label;
}

QLineEdit* AddEdit(QWidget* dialog, int id, int x, int y)
{
    auto* edit = new QLineEdit(dialog);
    PlaceControl(edit, id, x, y, 30, 13);
    return edit;
}

QPushButton* AddButton(QWidget* dialog, int id, const char* text, int x, int y)
{
    auto* button = new QPushButton(QString::fromLatin1(text), dialog);
    PlaceControl(button, id, x, y, 50, 14);
    return button;
}

} // namespace

CHarmonicValueDlg::CHarmonicValueDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(ControlName(IDD));
    setWindowTitle(QStringLiteral("Harmonic Amplitude and Phase"));
    setFixedSize(DialogUnitSize(431, 114));
    CreateControls();
}

void CHarmonicValueDlg::CreateControls()
{
    for (int c = 0; c < kChannelCount; ++c)
        AddStatic(this, 0, kChannelNames[c], Qt::AlignHCenter, 52 + kColumnPitch * c, 20, 15);
    m_pAmplitudeLabel =
        AddStatic(this, IDC_AMPLITUDE_LABEL, "Amplitude", Qt::AlignRight, 7, 33, 35);
    for (int c = 0; c < kChannelCount; ++c)
        m_arAmplitudeEdits[c] = AddEdit(this, kAmplitudeEditIds[c], 45 + kColumnPitch * c, 31);
    m_pPhaseLabel = AddStatic(this, IDC_PHASE_LABEL, "Phase", Qt::AlignRight, 7, 53, 35);
    for (int c = 0; c < kChannelCount; ++c)
        m_arPhaseEdits[c] = AddEdit(this, kPhaseEditIds[c], 45 + kColumnPitch * c, 51);
    QPushButton* ok = AddButton(this, 1, "OK", 152, 89);
    ok->setDefault(true);
    QPushButton* cancel = AddButton(this, 2, "Cancel", 206, 89);
    m_pAmplitudeHint = AddStatic(this, IDC_AMPLITUDE_HINT, "(0-100%)", Qt::AlignLeft, 360, 33, 60);
    m_pPhaseHint = AddStatic(this, IDC_PHASE_HINT, "(degrees)", Qt::AlignLeft, 360, 53, 60);
    connect(ok, &QPushButton::clicked, this, &CHarmonicValueDlg::accept);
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
    FitLabelsToText(this);
}

// Every edit is read, the hidden phase edits too; nothing is refused.
void CHarmonicValueDlg::accept()
{
    for (int c = 0; c < kChannelCount; ++c) {
        m_strAmplitude[c] = m_arAmplitudeEdits[c]->text();
        m_strPhase[c] = m_arPhaseEdits[c]->text();
        m_fAmplitude[c] = ReadLeadingDouble(m_strAmplitude[c]);
        m_fPhase[c] = ReadLeadingDouble(m_strPhase[c]);
    }
    QDialog::accept();
}
