#include "setup/desktop_platform.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#ifdef Q_OS_WIN
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>
#elif !defined(Q_OS_MACOS)
#include <sys/utsname.h>
#endif

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kVersionCap = std::numeric_limits<std::int32_t>::max();

// Reads decimal digits at `pos`, capped so that major * 100 + minor cannot overflow.
std::int64_t ReadNumber(QStringView text, qsizetype& pos)
{
    std::int64_t nValue = 0;
    for (; pos < text.size() && text[pos].isDigit(); ++pos) {
        nValue = nValue * 10 + text[pos].digitValue();
        nValue = std::min(nValue, kVersionCap);
    }
    return nValue;
}

std::int32_t CombineVersion(std::int64_t nMajor, std::int64_t nMinor)
{
    return static_cast<std::int32_t>(std::min(nMajor * 100 + nMinor, kVersionCap));
}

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

std::int32_t CDesktopPlatform::VersionFromRelease(QStringView release)
{
    qsizetype pos = 0;
    if (release.isEmpty() || !release[0].isDigit())
        return 0;
    const std::int64_t nMajor = ReadNumber(release, pos);
    std::int64_t nMinor = 0;
    if (pos < release.size() && release[pos] == u'.') {
        ++pos;
        nMinor = ReadNumber(release, pos);
    }
    return CombineVersion(nMajor, nMinor);
}

std::int32_t CDesktopPlatform::OsVersion()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    const QOperatingSystemVersion version = QOperatingSystemVersion::current();
    return CombineVersion(std::max(version.majorVersion(), 0), std::max(version.minorVersion(), 0));
#else
    utsname names{};
    if (uname(&names) != 0)
        return 0;
    return VersionFromRelease(QString::fromLocal8Bit(names.release));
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
