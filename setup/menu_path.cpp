#include "setup/menu_path.h"

#include <QFile>

QString FileSystemPath(const QString& strMenuPath)
{
#ifdef Q_OS_WIN
    return strMenuPath;
#else
    QString strPath = strMenuPath;
    return strPath.replace(u'\\', u'/');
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
