// The setup launcher's system queries and its "open" on the machine it runs on.
#pragma once

#include "setup/setup_platform.h"

#include <QString>

class CDesktopPlatform : public CSetupPlatform
{
public:
    std::optional<std::int32_t> OsVersion() override;
    std::optional<std::int64_t> FreeSystemDriveBytes() override;
    void ShellOpen(const QString& strFile, const QString& strArguments,
                   const QString& strDirectory) override;
    void ShowMessage(QWidget* pParent, const QString& strText) override;

    // The program that ShellOpen starts for strFile, as an absolute path, or an
    // empty text when strFile is a document. Not used on Windows, where the shell
    // decides.
    static QString ProgramToStart(const QString& strFile);
};
