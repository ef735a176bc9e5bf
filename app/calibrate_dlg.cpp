#include "app/calibrate_dlg.h"

#include "app/calibration_list.h"
#include "app/default_calibration.h"
#include "app/form_controls.h"
#include "app/number_text_qt.h"
#include "app/string_table.h"
#include "app/value_list.h"
#include "device/calibration_block.h"
#include "ui_calibrate_dlg.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kMaxNamedProblems = 12;
const char* const kGeometryKey = "Window/CalibrateGeometry";
const char* const kWidestOffsetText = "-000000";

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

// The form: the list in its group takes what the window gains; the offsets, Reset Cal Data and
// OK and Cancel stand in a column on its right.
CalibrateDlg::CalibrateDlg(QWidget* parent)
    : CValueDialog(parent, kGeometryKey), m_pUi(std::make_unique<Ui::CalibrateDlg>())
{
    m_pUi->setupUi(this);
    NameControlsById(*this);
    setObjectName(ControlName(IDD));
    TakeFormSize();
    const Ui::CalibrateDlg& ui = *m_pUi;
    m_pList = ui.calibrationList;
    m_arOffsetEdits = {ui.offsetEditV1, ui.offsetEditV2, ui.offsetEditV3, ui.offsetEditVN,
                       ui.offsetEditI1, ui.offsetEditI2, ui.offsetEditI3, ui.offsetEditIN};
    for (QLineEdit* edit : m_arOffsetEdits)
        FitEditTo(edit, QString::fromLatin1(kWidestOffsetText));
    SetUpCalibrationList(*m_pList);
    connect(ui.resetButton, &QPushButton::clicked, this, &CalibrateDlg::OnResetCalData);
    connect(ui.okButton, &QPushButton::clicked, this, &CalibrateDlg::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &CalibrateDlg::reject);
    connect(m_pList, &CValueList::RowDoubleClicked, this, &CalibrateDlg::OnListDoubleClick);
}

CalibrateDlg::~CalibrateDlg() = default;

QSize CalibrateDlg::sizeHint() const
{
    return QDialog::sizeHint().expandedTo(FormSize());
}

void CalibrateDlg::OnInitDialog()
{
    FillCalibrationList(*m_pList, m_cal);
    LoadOffsets();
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
