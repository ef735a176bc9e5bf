// What the setup launcher asks of the system. The dialog takes it as a reference,
// so tests put a recording one in its place and nothing is started or shown.
#pragma once

#include <cstdint>
#include <optional>

class QString;
class QWidget;

class CSetupPlatform
{
public:
    virtual ~CSetupPlatform() = default;

    // Version of Windows as major * 100 + minor (6.1 gives 601). Nothing on other
    // systems: menu files state Windows versions, which no other system's version
    // numbers can be compared with, so there every requirement passes.
    virtual std::optional<std::int32_t> OsVersion() = 0;

    // Bytes that this user may still write on the system drive; nothing when the
    // query fails.
    virtual std::optional<std::int64_t> FreeSystemDriveBytes() = 0;

    // Opens strFile as the system's "open" does: a program starts with
    // strArguments in strDirectory (empty: the current directory), a document opens
    // in its application. Relative names resolve against the current directory.
    // Does not wait; a failure is not reported.
    virtual void ShellOpen(const QString& strFile, const QString& strArguments,
                           const QString& strDirectory) = 0;

    // A message box with the text, an OK button and no icon; returns once closed.
    virtual void ShowMessage(QWidget* pParent, const QString& strText) = 0;
};
