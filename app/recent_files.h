// The definition files loaded or saved last, most recent first, kept in the settings
// ("Files/Recent") between runs.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

class CRecentFiles
{
public:
    static constexpr int kMaxFiles = 8;

    // The list in the program's settings.
    CRecentFiles();

    QStringList Files() const;
    // The file goes to the top (an entry for the same file elsewhere in the list is dropped);
    // the oldest beyond kMaxFiles fall off.
    void Add(const QString& path);
    void Remove(const QString& path);
    void Clear();

private:
    void Store(const QStringList& files);

    QSettings m_settings;
};
