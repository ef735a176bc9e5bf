// Everything modal that the main dialog asks of the operator apart from its own secondary
// dialogs: message boxes, the file dialogs of Save, Load, Export and Import, and the
// calibration dialog. The dialog holds them as replaceable functions, so that a test answers
// them without a modal loop.
#pragma once

#include "app/message_box.h"
#include "waveform/calibration_table.h"

#include <QString>

#include <functional>

class QWidget;

// What a file dialog is opened with.
struct FileDialogRequest
{
    QString m_strFilter;        // "Waveform Definition Files (*.ini)"
    QString m_strDefaultSuffix; // "ini", added when the operator types a name without one
    QString m_strFolder;        // where it opens; empty: the dialog's own default
};

// The chosen file, or an empty text on Cancel.
using FileDialogFn = std::function<QString(QWidget* parent, const FileDialogRequest& request)>;
// Runs the calibration dialog on the table; true on OK, with the edited table in place.
using CalibrationDialogFn = std::function<bool(QWidget* parent, CalibrationTable& cal)>;
// Asks a question with Yes and No (No the default); true on Yes.
using ConfirmFn = std::function<bool(QWidget* parent, const QString& question)>;

struct OperatorPrompts
{
    MessageBoxFn fnMessageBox;
    FileDialogFn fnSaveFile; // asks before replacing an existing file
    FileDialogFn fnOpenFile; // only an existing file can be chosen
    CalibrationDialogFn fnCalibrationDialog;
    ConfirmFn fnConfirm;
};

// The platform's message boxes, file dialogs and the calibration dialog.
OperatorPrompts StandardPrompts();

// The "Quarvex" folder in the user's documents folder, created when missing; empty when the
// documents folder is unknown.
QString DefinitionFolder();
