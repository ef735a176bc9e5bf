#include "app/subcycle_dlg.h"

#include "app/form_controls.h"
#include "ui_subcycle_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

const char* const kGeometryKey = "Window/SubcycleGeometry";
const char* const kWidestEditText = "0000.000";

} // namespace

// The form: a row per number (its name, its edit and its unit), the channel boxes in a row
// below, OK and Cancel at the bottom.
CSubcycleDlg::CSubcycleDlg(QWidget* parent)
    : CValueDialog(parent, kGeometryKey), m_pUi(std::make_unique<Ui::CSubcycleDlg>())
{
    m_pUi->setupUi(this);
    NameControlsById(*this);
    setObjectName(ControlName(IDD));
    TakeFormSize();
    const Ui::CSubcycleDlg& ui = *m_pUi;
    m_arEdits = {ui.frequencyEdit, ui.amplitudeEdit, ui.durationEdit, ui.delayEdit, ui.decayEdit};
    m_arChannelBoxes = {ui.channelBoxV1, ui.channelBoxV2, ui.channelBoxV3, ui.channelBoxVN,
                        ui.channelBoxI1, ui.channelBoxI2, ui.channelBoxI3, ui.channelBoxIN};
    for (QLineEdit* edit : m_arEdits)
        FitEditTo(edit, QString::fromLatin1(kWidestEditText));
    connect(ui.okButton, &QPushButton::clicked, this, &CSubcycleDlg::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &CSubcycleDlg::reject);
}

CSubcycleDlg::~CSubcycleDlg() = default;

void CSubcycleDlg::OnInitDialog()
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
