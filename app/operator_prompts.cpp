#include "app/operator_prompts.h"

#include "app/calibrate_dlg.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QString RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(request.m_strFilter);
    dialog.setDefaultSuffix(request.m_strDefaultSuffix);
    // With several filters ("CSV (*.csv);;JSON (*.json)") a name typed without a suffix gets
    // the one of the filter chosen, not always the first.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         const QRegularExpressionMatch match =
                             QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
                         if (match.hasMatch())
                             dialog.setDefaultSuffix(match.captured(1));
                     });
    if (!request.m_strFolder.isEmpty())
        dialog.setDirectory(request.m_strFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

OperatorPrompts StandardPrompts()
{
    OperatorPrompts prompts;
    prompts.fnMessageBox = ShowMessageBox;
    prompts.fnSaveFile = [](QWidget* parent, const FileDialogRequest& request) {
        return RunFileDialog(parent, request, true);
    };
    prompts.fnOpenFile = [](QWidget* parent, const FileDialogRequest& request) {
        return RunFileDialog(parent, request, false);
    };
    prompts.fnCalibrationDialog = [](QWidget* parent, CalibrationTable& cal) {
        return RunCalibrateDialog(parent, cal);
    };
    prompts.fnConfirm = [](QWidget* parent, const QString& question) {
        return QMessageBox::question(parent, QStringLiteral("Quarvex"), question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    return prompts;
}

QString DefinitionFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return {};
    const QString folder = QDir(documents).filePath(QStringLiteral("Quarvex"));
    // A folder that cannot be made leaves the file dialog to open where it can.
    if (!QDir().mkpath(folder))
        return documents;
    return folder;
}
