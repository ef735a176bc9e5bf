#include "app/recent_files.h"

#include "qtshared/program_settings.h"

#include <QFileInfo>

namespace {

const char* const kRecentKey = "Files/Recent";

// One entry per file however it was named ("a/../b.ini", "./b.ini").
QString Canonical(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

CRecentFiles::CRecentFiles() : m_settings(SettingsOrganisation(), SettingsApplication()) {}

QStringList CRecentFiles::Files() const
{
    QStringList files = m_settings.value(kRecentKey).toStringList();
    files.removeAll(QString());
    return files.mid(0, kMaxFiles);
}

void CRecentFiles::Add(const QString& path)
{
    const QString file = Canonical(path);
    QStringList files = Files();
    files.removeAll(file);
    files.prepend(file);
    Store(files.mid(0, kMaxFiles));
}

void CRecentFiles::Remove(const QString& path)
{
    QStringList files = Files();
    files.removeAll(Canonical(path));
    files.removeAll(path);
    Store(files);
}

void CRecentFiles::Clear()
{
    Store({});
}

void CRecentFiles::Store(const QStringList& files)
{
    m_settings.setValue(kRecentKey, files);
    m_settings.sync();
}
