#include "app/calibrate_dlg.h"

#include "app/calibration_list.h"
#include "app/default_calibration.h"
#include "app/dialog_template.h"
#include "app/number_text_qt.h"
#include "app/string_table.h"
#include "app/value_list.h"
#include "app/window_geometry.h"
#include "device/calibration_block.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using K = ControlKind;

constexpr int kMaxNamedProblems = 12;
const char* const kGeometryKey = "Window/CalibrateGeometry";

// The template of dialog 132 in creation and tab order: the calibration list in its group, a
// row per channel offset (its name, its edit 1200 ... 1207 and the unit, 18 units apart),
// Reset Cal Data, OK and Cancel.
const ControlSpec kControls[] = {
    {0, K::kGroup, "Amplitude and Phase Calibration", 7, 7, 514, 283, ControlRole::kUntouched,
     kNoOption, "calibrationGroup"},
    {CalibrateDlg::IDC_LIST, K::kList, "", 14, 20, 500, 263},
    {0, K::kStatic, "V1 Offset", 530, 20, 45, 13},
    {1200, K::kEdit, "", 577, 20, 50, 13},
    {0, K::kStatic, "counts", 631, 20, 40, 13},
    {0, K::kStatic, "V2 Offset", 530, 38, 45, 13},
    {1201, K::kEdit, "", 577, 38, 50, 13},
    {0, K::kStatic, "counts", 631, 38, 40, 13},
    {0, K::kStatic, "V3 Offset", 530, 56, 45, 13},
    {1202, K::kEdit, "", 577, 56, 50, 13},
    {0, K::kStatic, "counts", 631, 56, 40, 13},
    {0, K::kStatic, "VN Offset", 530, 74, 45, 13},
    {1203, K::kEdit, "", 577, 74, 50, 13},
    {0, K::kStatic, "counts", 631, 74, 40, 13},
    {0, K::kStatic, "I1 Offset", 530, 92, 45, 13},
    {1204, K::kEdit, "", 577, 92, 50, 13},
    {0, K::kStatic, "counts", 631, 92, 40, 13},
    {0, K::kStatic, "I2 Offset", 530, 110, 45, 13},
    {1205, K::kEdit, "", 577, 110, 50, 13},
    {0, K::kStatic, "counts", 631, 110, 40, 13},
    {0, K::kStatic, "I3 Offset", 530, 128, 45, 13},
    {1206, K::kEdit, "", 577, 128, 50, 13},
    {0, K::kStatic, "counts", 631, 128, 40, 13},
    {0, K::kStatic, "IN Offset", 530, 146, 45, 13},
    {1207, K::kEdit, "", 577, 146, 50, 13},
    {0, K::kStatic, "counts", 631, 146, 40, 13},
    {CalibrateDlg::IDC_RESET_CAL_DATA, K::kButton, "Reset Cal Data", 530, 182, 70, 14},
    {1, K::kButton, "OK", 530, 276, 60, 14, ControlRole::kUntouched, kDefaultButton},
    {2, K::kButton, "Cancel", 600, 276, 60, 14},
};

QString ProblemsText(const std::vector<std::string>& problems)
{
    QString text = QString::fromLatin1(Strings::kCalibrationDoesNotFit);
    const int shown = std::min(static_cast<int>(problems.size()), kMaxNamedProblems);
    for (int i = 0; i < shown; ++i)
        text += QLatin1Char('\n') + QString::fromStdString(problems[static_cast<std::size_t>(i)]);
    if (static_cast<int>(problems.size()) > shown)
        text += QStringLiteral("\n... and %1 more").arg(static_cast<int>(problems.size()) - shown);
    return text;
}

} // namespace

std::span<const ControlSpec> CalibrateDlg::ControlTable()
{
    return kControls;
}

CalibrateDlg::CalibrateDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(ControlName(IDD));
    setWindowTitle(QStringLiteral("Calibrate"));
    CreateControls();
}

// The list in its group takes what the window gains; the offsets, Reset Cal Data and OK and
// Cancel stand in a column on its right.
void CalibrateDlg::ArrangeControls(CDialogControls& controls)
{
    auto* group = controls.Get<QGroupBox>("calibrationGroup");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_pList);

    auto* offsets = new QGridLayout;
    for (int c = 0; c < kChannelCount; ++c) {
        offsets->addWidget(controls.Beside(m_arOffsetEdits[c], -1), c, 0);
        offsets->addWidget(m_arOffsetEdits[c], c, 1);
        offsets->addWidget(controls.Beside(m_arOffsetEdits[c], 1), c, 2);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(controls.Get<QPushButton>(1));
    buttons->addWidget(controls.Get<QPushButton>(2));

    auto* column = new QVBoxLayout;
    column->addLayout(offsets);
    column->addSpacing(DialogUnitSize(0, 18).height());
    column->addWidget(controls.Get<QPushButton>(IDC_RESET_CAL_DATA), 0, Qt::AlignLeft);
    column->addStretch(1);
    column->addLayout(buttons);

    auto* root = new QHBoxLayout(this);
    root->addWidget(group, 1);
    root->addLayout(column);
    RestoreTableTabOrder(controls);
}

// Wide enough for every channel of the list, and as tall as the template's dialog at least.
QSize CalibrateDlg::sizeHint() const
{
    return QDialog::sizeHint().expandedTo(DialogUnitSize(677, 297));
}

void CalibrateDlg::FitEditsToFont()
{
    for (QLineEdit* edit : m_arOffsetEdits)
        edit->setMinimumWidth(EditWidthFor(*edit, QStringLiteral("-000000")));
}

void CalibrateDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        FitEditsToFont();
    QDialog::changeEvent(event);
}

void CalibrateDlg::done(int result)
{
    if (m_bInitialised) // a dialog never shown has no place of its own to keep
        SaveWindowGeometry(*this, kGeometryKey);
    QDialog::done(result);
}

void CalibrateDlg::CreateControls()
{
    CDialogControls controls = CreateTableControls(this, kControls);
    m_pList = controls.Get<CValueList>(IDC_LIST);
    for (int c = 0; c < kChannelCount; ++c)
        m_arOffsetEdits[c] = controls.Get<QLineEdit>(kFirstOffsetEditId + c);
    auto* reset = controls.Get<QPushButton>(IDC_RESET_CAL_DATA);
    auto* ok = controls.Get<QPushButton>(1);
    auto* cancel = controls.Get<QPushButton>(2);
    ArrangeControls(controls);
    controls.RequireWhole();

    SetUpCalibrationList(*m_pList);
    connect(reset, &QPushButton::clicked, this, &CalibrateDlg::OnResetCalData);
    connect(ok, &QPushButton::clicked, this, &CalibrateDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CalibrateDlg::reject);
    connect(m_pList, &CValueList::RowDoubleClicked, this, &CalibrateDlg::OnListDoubleClick);
}

void CalibrateDlg::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CalibrateDlg::OnInitDialog()
{
    FillCalibrationList(*m_pList, m_cal);
    LoadOffsets();
    FitEditsToFont();
    RestoreWindowGeometry(*this, kGeometryKey);
}

void CalibrateDlg::LoadOffsets()
{
    for (int c = 0; c < kChannelCount; ++c)
        m_arOffsetEdits[c]->setText(FromAscii(FormatInteger(m_cal.m_nOffset[c])));
}

// Offsets typed and not yet stored are lost, and so are row edits: the copy is replaced.
void CalibrateDlg::OnResetCalData()
{
    SetDefaultCalibration(m_cal);
    FillCalibrationList(*m_pList, m_cal);
    LoadOffsets();
}

void CalibrateDlg::OnListDoubleClick(int row)
{
    OnCalibrationListDoubleClick(this, *m_pList, m_cal, row);
}

// The first edit that is not an integer gets the message and the focus.
bool CalibrateDlg::StoreOffsets(CalibrationTable& cal)
{
    for (int c = 0; c < kChannelCount; ++c) {
        const std::optional<int> offset = ReadWholeInteger(m_arOffsetEdits[c]->text());
        if (!offset) {
            m_fnMessageBox(this, QString::fromLatin1(Strings::kEnterInteger));
            m_arOffsetEdits[c]->setFocus();
            m_arOffsetEdits[c]->selectAll();
            return false;
        }
        cal.m_nOffset[c] = *offset;
    }
    return true;
}

// Values that the block cannot carry would reach the generator as other values, or as
// "absent" and so as neutral: they are named and nothing is handed back.
bool CalibrateDlg::CheckFitsBlock(const CalibrationTable& cal)
{
    const std::vector<std::string> problems = CalibrationBlockProblems(cal);
    if (problems.empty())
        return true;
    m_fnMessageBox(this, ProblemsText(problems));
    return false;
}

void CalibrateDlg::accept()
{
    CalibrationTable edited = m_cal;
    if (!StoreOffsets(edited) || !CheckFitsBlock(edited))
        return;
    m_cal = edited;
    QDialog::accept();
}

bool RunCalibrateDialog(QWidget* parent, CalibrationTable& cal, MessageBoxFn fnMessageBox)
{
    CalibrateDlg dialog(parent);
    dialog.SetTable(cal);
    dialog.SetMessageBox(std::move(fnMessageBox));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    cal = dialog.Table();
    return true;
}
