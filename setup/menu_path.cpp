#include "setup/menu_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifndef Q_OS_WIN
namespace {

bool Exists(const QString& strPath)
{
    const QFileInfo info(strPath);
    return info.exists() || info.isSymLink();
}

// The entry of the folder whose name equals strName but for letter case; the first
// in name order when a case-sensitive medium holds several.
QString EntryIgnoringCase(const QString& strFolder, const QString& strName)
{
    const QDir folder(strFolder.isEmpty() ? QStringLiteral(".") : strFolder);
    const QStringList entries = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& strEntry : entries) {
        if (strEntry.compare(strName, Qt::CaseInsensitive) == 0)
            return strEntry;
    }
    return {};
}

QString FindIgnoringCase(const QString& strPath)
{
    if (strPath.isEmpty() || Exists(strPath))
        return strPath;
    const QStringList parts = strPath.split(u'/');
    QString strFound;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& strPart = parts[i];
        const QString strFolder = strFound;
        if (i > 0)
            strFound += u'/';
        if (strPart.isEmpty() || strPart == u"." || strPart == u"..") {
            strFound += strPart;
            continue;
        }
        if (Exists(strFound + strPart)) {
            strFound += strPart;
            continue;
        }
        // Only the root folder of an absolute path has an empty name before a part.
        const QString strEntry = EntryIgnoringCase(
            i > 0 && strFolder.isEmpty() ? QStringLiteral("/") : strFolder, strPart);
        if (strEntry.isEmpty())
            return strPath;
        strFound += strEntry;
    }
    return strFound;
}

} // namespace
#endif

QString FileSystemPath(const QString& strMenuPath)
{
#ifdef Q_OS_WIN
    return strMenuPath;
#else
    QString strPath = strMenuPath;
    return FindIgnoringCase(strPath.replace(u'\\', u'/'));
#endif
}

std::filesystem::path ToStdPath(const QString& strPath)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(strPath.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(strPath).toStdString());
#endif
}
