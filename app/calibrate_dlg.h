// The "Calibrate" dialog: edits a copy of the generator's calibration, the eight channel
// offsets in counts and, per harmonic slot, the amplitude factor and phase correction. OK
// hands the copy back only when every offset is an integer and every value can be stored in
// the generator's calibration block.
#pragma once

#include "app/message_box.h"
#include "app/value_dialog.h"
#include "waveform/calibration_table.h"

#include <array>
#include <memory>

class CValueList;
class QLineEdit;

namespace Ui {
class CalibrateDlg;
}

class CalibrateDlg : public CValueDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 132,
        IDC_LIST = 1187,
        IDC_RESET_CAL_DATA = 1208
    };
    // The offset edits are numbered 1200 (V1) ... 1207 (IN) in the form.

    explicit CalibrateDlg(QWidget* parent = nullptr);
    ~CalibrateDlg() override;

    // The copy to edit, set before the dialog runs. After OK it holds the edited table; after
    // Cancel the caller ignores it (Reset Cal Data may have changed it).
    void SetTable(const CalibrationTable& cal) { m_cal = cal; }
    const CalibrationTable& Table() const { return m_cal; }

    void SetMessageBox(MessageBoxFn fnMessageBox) { m_fnMessageBox = std::move(fnMessageBox); }

    // Wide enough for every channel of the list, and no smaller than the form.
    QSize sizeHint() const override;

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;

private slots:
    void OnResetCalData();
    void OnListDoubleClick(int row);

private:
    void LoadOffsets();
    bool StoreOffsets(CalibrationTable& cal);
    bool CheckFitsBlock(const CalibrationTable& cal);

    CalibrationTable m_cal;
    std::unique_ptr<Ui::CalibrateDlg> m_pUi;
    CValueList* m_pList = nullptr;
    std::array<QLineEdit*, kChannelCount> m_arOffsetEdits{};
    MessageBoxFn m_fnMessageBox = ShowMessageBox;
};

// Runs the dialog on a copy of the table; on OK the edited copy replaces the table and the
// result is true. Cancel leaves the table as it was.
bool RunCalibrateDialog(QWidget* parent, CalibrationTable& cal,
                        MessageBoxFn fnMessageBox = ShowMessageBox);
