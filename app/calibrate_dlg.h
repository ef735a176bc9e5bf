// The "Calibrate" dialog: edits a copy of the generator's calibration, the eight channel
// offsets in counts and, per harmonic slot, the amplitude factor and phase correction. OK
// hands the copy back only when every offset is an integer and every value can be stored in
// the generator's calibration block.
#pragma once

#include "app/dialog_template.h"
#include "app/message_box.h"
#include "waveform/calibration_table.h"

#include <QDialog>

#include <array>
#include <span>

class CValueList;
class QLineEdit;

class CalibrateDlg : public QDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 132,
        IDC_LIST = 1187,
        IDC_RESET_CAL_DATA = 1208
    };
    static constexpr int kFirstOffsetEditId = 1200; // V1; IN is 1207

    explicit CalibrateDlg(QWidget* parent = nullptr);

    // The template of the dialog's controls, in creation and tab order.
    static std::span<const ControlSpec> ControlTable();

    // The copy to edit, set before the dialog runs. After OK it holds the edited table; after
    // Cancel the caller ignores it (Reset Cal Data may have changed it).
    void SetTable(const CalibrationTable& cal) { m_cal = cal; }
    const CalibrationTable& Table() const { return m_cal; }

    void SetMessageBox(MessageBoxFn fnMessageBox) { m_fnMessageBox = std::move(fnMessageBox); }

    void setVisible(bool visible) override;
    QSize sizeHint() const override;

public slots:
    void accept() override;
    // Keeps the window's size and place for the next time it opens.
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void OnResetCalData();
    void OnListDoubleClick(int row);

private:
    void CreateControls();
    void ArrangeControls(CDialogControls& controls);
    void FitEditsToFont();
    void OnInitDialog();
    void LoadOffsets();
    bool StoreOffsets(CalibrationTable& cal);
    bool CheckFitsBlock(const CalibrationTable& cal);

    CalibrationTable m_cal;
    CValueList* m_pList = nullptr;
    std::array<QLineEdit*, kChannelCount> m_arOffsetEdits{};
    MessageBoxFn m_fnMessageBox = ShowMessageBox;
    bool m_bInitialised = false;
};

// Runs the dialog on a copy of the table; on OK the edited copy replaces the table and the
// result is true. Cancel leaves the table as it was.
bool RunCalibrateDialog(QWidget* parent, CalibrationTable& cal,
                        MessageBoxFn fnMessageBox = ShowMessageBox);
