#include "app/subcycle_dlg.h"

#include "app/dialog_template.h"
#include "app/window_geometry.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using K = ControlKind;

const char* const kGeometryKey = "Window/SubcycleGeometry";

// The template of dialog 134 in creation and tab order: a row per number (its name, its edit
// 1213 ... 1217 and its unit, 18 units apart), the channel boxes 1179 ... 1186 of the burst,
// OK and Cancel.
const ControlSpec kControls[] = {
    {0, K::kStaticRight, "Frequency:", 7, 10, 48, 13},
    {1213, K::kEdit, "", 60, 10, 50, 13},
    {0, K::kStatic, "Hz", 115, 10, 88, 13},
    {0, K::kStaticRight, "Amplitude:", 7, 28, 48, 13},
    {1214, K::kEdit, "", 60, 28, 50, 13},
    {0, K::kStatic, "%", 115, 28, 88, 13},
    {0, K::kStaticRight, "Duration:", 7, 46, 48, 13},
    {1215, K::kEdit, "", 60, 46, 50, 13},
    {0, K::kStatic, "cycles", 115, 46, 88, 13},
    {0, K::kStaticRight, "Delay:", 7, 64, 48, 13},
    {1216, K::kEdit, "", 60, 64, 50, 13},
    {0, K::kStatic, "cycles", 115, 64, 88, 13},
    {0, K::kStaticRight, "Decay:", 7, 82, 48, 13},
    {1217, K::kEdit, "", 60, 82, 50, 13},
    {0, K::kStatic, "cycles (0 = no decay)", 115, 82, 88, 13},
    {1179, K::kCheckBox, "V1", 7, 104, 27, 10},
    {1180, K::kCheckBox, "V2", 35, 104, 27, 10},
    {1181, K::kCheckBox, "V3", 63, 104, 27, 10},
    {1182, K::kCheckBox, "VN", 91, 104, 27, 10},
    {1183, K::kCheckBox, "I1", 119, 104, 27, 10},
    {1184, K::kCheckBox, "I2", 147, 104, 27, 10},
    {1185, K::kCheckBox, "I3", 175, 104, 27, 10},
    {1186, K::kCheckBox, "IN", 203, 104, 27, 10},
    {1, K::kButton, "OK", 60, 127, 50, 14, ControlRole::kUntouched, kDefaultButton},
    {2, K::kButton, "Cancel", 126, 127, 50, 14},
};

} // namespace

std::span<const ControlSpec> CSubcycleDlg::ControlTable()
{
    return kControls;
}

CSubcycleDlg::CSubcycleDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(ControlName(IDD));
    setWindowTitle(QStringLiteral("Subcycle Transient"));
    CreateControls();
}

// A row per number (its name, its edit, its unit), the channel boxes in a row below, OK and
// Cancel at the bottom.
void CSubcycleDlg::ArrangeControls(CDialogControls& controls)
{
    auto* fields = new QGridLayout;
    for (int field = 0; field < kFieldCount; ++field) {
        fields->addWidget(controls.Beside(m_arEdits[field], -1), field, 0);
        fields->addWidget(m_arEdits[field], field, 1);
        fields->addWidget(controls.Beside(m_arEdits[field], 1), field, 2);
    }
    fields->setColumnStretch(2, 1);

    auto* boxes = new QHBoxLayout;
    for (QCheckBox* box : m_arChannelBoxes)
        boxes->addWidget(box);
    boxes->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(controls.Get<QPushButton>(1));
    buttons->addWidget(controls.Get<QPushButton>(2));
    buttons->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->addLayout(fields);
    root->addLayout(boxes);
    root->addStretch(1);
    root->addLayout(buttons);
    RestoreTableTabOrder(controls);
}

// As compact as its contents allow (the edits' own hint is many characters wider than the
// numbers they hold), and no smaller than the template's dialog.
QSize CSubcycleDlg::sizeHint() const
{
    return minimumSizeHint().expandedTo(DialogUnitSize(236, 150));
}

void CSubcycleDlg::FitEditsToFont()
{
    for (QLineEdit* edit : m_arEdits)
        edit->setMinimumWidth(EditWidthFor(*edit, QStringLiteral("0000.000")));
}

void CSubcycleDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        FitEditsToFont();
    QDialog::changeEvent(event);
}

void CSubcycleDlg::done(int result)
{
    if (m_bInitialised) // a dialog never shown has no place of its own to keep
        SaveWindowGeometry(*this, kGeometryKey);
    QDialog::done(result);
}

void CSubcycleDlg::CreateControls()
{
    CDialogControls controls = CreateTableControls(this, kControls);
    for (int field = 0; field < kFieldCount; ++field)
        m_arEdits[field] = controls.Get<QLineEdit>(kFirstEditId + field);
    for (int c = 0; c < kChannelCount; ++c)
        m_arChannelBoxes[c] = controls.Get<QCheckBox>(kFirstChannelBoxId + c);
    auto* ok = controls.Get<QPushButton>(1);
    auto* cancel = controls.Get<QPushButton>(2);
    ArrangeControls(controls);
    controls.RequireWhole();
    connect(ok, &QPushButton::clicked, this, &CSubcycleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSubcycleDlg::reject);
}

void CSubcycleDlg::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        LoadControls();
        FitEditsToFont();
        RestoreWindowGeometry(*this, kGeometryKey);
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
