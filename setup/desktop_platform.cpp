#include "setup/desktop_platform.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#ifdef Q_OS_WIN
#include <QOperatingSystemVersion>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>
#endif

#include <algorithm>
#include <limits>

namespace {

// A file that the system can run itself: execute permission and either a script
// ("#!") or an ELF image. Media often mark every file executable (FAT, ISO 9660),
// so the permission alone does not make a document a program.
bool IsRunnable(const QFileInfo& info)
{
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head.startsWith("#!") || head == "\x7F\x45\x4C\x46"; // 0x7F "ELF"
}

} // namespace

std::optional<std::int32_t> CDesktopPlatform::OsVersion()
{
#ifdef Q_OS_WIN
    const QOperatingSystemVersion version = QOperatingSystemVersion::current();
    const std::int64_t nVersion = std::int64_t{std::max(version.majorVersion(), 0)} * 100 +
                                  std::max(version.minorVersion(), 0);
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(nVersion, std::numeric_limits<std::int32_t>::max()));
#else
    return std::nullopt;
#endif
}

std::optional<std::int64_t> CDesktopPlatform::FreeSystemDriveBytes()
{
#ifdef Q_OS_WIN
    const QStorageInfo storage(QStringLiteral("C:/"));
#else
    const QStorageInfo storage(QStringLiteral("/"));
#endif
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0)
        return std::nullopt;
    return storage.bytesAvailable();
}

QString CDesktopPlatform::ProgramToStart(const QString& strFile)
{
    if (strFile.isEmpty())
        return {};
    const QFileInfo info(strFile);
    if (info.exists())
        return IsRunnable(info) ? info.absoluteFilePath() : QString();
    // A bare name that is no file here may be a program on the search path.
    if (strFile.contains(u'/'))
        return {};
    return QStandardPaths::findExecutable(strFile);
}

void CDesktopPlatform::ShellOpen(const QString& strFile, const QString& strArguments,
                                 const QString& strDirectory)
{
#ifdef Q_OS_WIN
    // The shell's own "open": it knows documents, installer packages and programs
    // that ask for elevation.
    const std::wstring file = strFile.toStdWString();
    const std::wstring arguments = strArguments.toStdWString();
    const std::wstring directory = strDirectory.toStdWString();
    ShellExecuteW(nullptr, L"open", file.c_str(), arguments.empty() ? nullptr : arguments.c_str(),
                  directory.empty() ? nullptr : directory.c_str(), SW_SHOW);
#else
    const QString strProgram = ProgramToStart(strFile);
    if (strProgram.isEmpty()) {
        // Documents take no arguments: the desktop opens them in their application.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(strFile).absoluteFilePath()));
        return;
    }
    QProcess process;
    process.setProgram(strProgram);
    process.setArguments(QProcess::splitCommand(strArguments));
    process.setWorkingDirectory(strDirectory);
    process.startDetached();
#endif
}

void CDesktopPlatform::ShowMessage(QWidget* pParent, const QString& strText)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Setup"), strText, QMessageBox::Ok,
                    pParent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
