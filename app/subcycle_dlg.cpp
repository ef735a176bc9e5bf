#include "app/subcycle_dlg.h"

#include "app/dialog_template.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kRowPitch = 18;     // dialog units between the edit rows
constexpr int kChannelPitch = 28; // dialog units between the channel boxes

QLabel* AddStatic(QWidget* dialog, const char* text, Qt::Alignment alignment, int x, int y,
                  int width)
{
    auto* label = new QLabel(QString::fromLatin1(text), dialog);
    label->setAlignment(alignment | Qt::AlignVCenter);
    PlaceControl(label, 0, x, y, width, 13);
    return label;
}

} // namespace

CSubcycleDlg::CSubcycleDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(ControlName(IDD));
    setWindowTitle(QStringLiteral("Subcycle Transient"));
    setFixedSize(DialogUnitSize(236, 150));
    CreateControls();
}

void CSubcycleDlg::CreateControls()
{
    AddFieldRow(fieldFrequency, "Frequency:", "Hz", 10);
    AddFieldRow(fieldAmplitude, "Amplitude:", "%", 10 + kRowPitch);
    AddFieldRow(fieldDuration, "Duration:", "cycles", 10 + 2 * kRowPitch);
    AddFieldRow(fieldDelay, "Delay:", "cycles", 10 + 3 * kRowPitch);
    AddFieldRow(fieldDecay, "Decay:", "cycles (0 = no decay)", 10 + 4 * kRowPitch);
    for (int c = 0; c < kChannelCount; ++c) {
        m_arChannelBoxes[c] = new QCheckBox(QString::fromLatin1(kChannelNames[c]), this);
        PlaceControl(m_arChannelBoxes[c], kFirstChannelBoxId + c, 7 + kChannelPitch * c, 104, 27,
                     10);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    PlaceControl(ok, 1, 60, 127, 50, 14);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    PlaceControl(cancel, 2, 126, 127, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CSubcycleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSubcycleDlg::reject);
}

void CSubcycleDlg::AddFieldRow(Field field, const char* label, const char* unit, int y)
{
    AddStatic(this, label, Qt::AlignRight, 7, y, 48);
    m_arEdits[field] = new QLineEdit(this);
    PlaceControl(m_arEdits[field], kFirstEditId + field, 60, y, 50, 13);
    AddStatic(this, unit, Qt::AlignLeft, 115, y, 88);
}

void CSubcycleDlg::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        LoadControls();
        FitLabelsToText(this);
    }
    QDialog::setVisible(visible);
}

void CSubcycleDlg::LoadControls()
{
    for (int field = 0; field < kFieldCount; ++field)
        m_arEdits[field]->setText(m_strValue[field]);
    for (int c = 0; c < kChannelCount; ++c)
        m_arChannelBoxes[c]->setChecked(m_nChannel[c] != 0);
}

// No validation: the texts and boxes are taken as they stand.
void CSubcycleDlg::accept()
{
    for (int field = 0; field < kFieldCount; ++field)
        m_strValue[field] = m_arEdits[field]->text();
    for (int c = 0; c < kChannelCount; ++c)
        m_nChannel[c] = m_arChannelBoxes[c]->isChecked() ? 1 : 0;
    QDialog::accept();
}
