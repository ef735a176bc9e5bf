#include "app/calibrate_dlg.h"

#include "app/calibration_list.h"
#include "app/default_calibration.h"
#include "app/dialog_template.h"
#include "app/mfc_list_ctrl_ex.h"
#include "app/number_text_qt.h"
#include "app/string_table.h"
#include "device/calibration_block.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kOffsetRowPitch = 18; // dialog units
constexpr int kMaxNamedProblems = 12;

QLabel* AddStatic(QWidget* dialog, const QString& text, int x, int y, int width)
{
    auto* label = new QLabel(text, dialog);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PlaceControl(label, 0, x, y, width, 13);
    return label;
}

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

CalibrateDlg::CalibrateDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(ControlName(IDD));
    setWindowTitle(QStringLiteral("Calibrate"));
    setFixedSize(DialogUnitSize(677, 297));
    CreateControls();
}

void CalibrateDlg::CreateControls()
{
    auto* group = new QGroupBox(QStringLiteral("Amplitude and Phase Calibration"), this);
    PlaceControl(group, 0, 7, 7, 514, 283);
    m_pList = new CMFCListCtrlEx(this);
    PlaceControl(m_pList, IDC_LIST, 14, 20, 500, 263);
    for (int c = 0; c < kChannelCount; ++c) {
        const int y = 20 + kOffsetRowPitch * c;
        AddStatic(this, QString::fromLatin1(kChannelNames[c]) + QStringLiteral(" Offset"), 530, y,
                  45);
        m_arOffsetEdits[c] = new QLineEdit(this);
        PlaceControl(m_arOffsetEdits[c], kFirstOffsetEditId + c, 577, y, 50, 13);
        AddStatic(this, QStringLiteral("counts"), 631, y, 40);
    }
    auto* reset = new QPushButton(QStringLiteral("Reset Cal Data"), this);
    PlaceControl(reset, IDC_RESET_CAL_DATA, 530, 182, 70, 14);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    PlaceControl(ok, 1, 530, 276, 60, 14);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    PlaceControl(cancel, 2, 600, 276, 60, 14);

    SetUpCalibrationList(*m_pList);
    connect(reset, &QPushButton::clicked, this, &CalibrateDlg::OnResetCalData);
    connect(ok, &QPushButton::clicked, this, &CalibrateDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CalibrateDlg::reject);
    connect(m_pList, &CMFCListCtrlEx::RowDoubleClicked, this, &CalibrateDlg::OnListDoubleClick);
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
    FitLabelsToText(this);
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
    FitLabelsToText(this);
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
