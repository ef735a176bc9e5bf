#include "app/autosave.h"

#include "files/definition_file.h"
#include "files/line_list.h"
#include "qtshared/native_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

CAutosave::CAutosave(QString path) : m_strPath(std::move(path)) {}

bool CAutosave::Exists() const
{
    return QFileInfo(m_strPath).isFile();
}

QDateTime CAutosave::Time() const
{
    return QFileInfo(m_strPath).lastModified();
}

bool CAutosave::Save(const WaveformDefinition& def)
{
    QDir().mkpath(QFileInfo(m_strPath).absolutePath());
    const QString part = m_strPath + QStringLiteral(".part");
    if (SaveDefinitionFile(NativePath(part), def) != frOk)
        return false;
    std::error_code error;
    std::filesystem::rename(NativePath(part), NativePath(m_strPath), error); // replaces at once
    return !error;
}

bool CAutosave::Load(WaveformDefinition& def) const
{
    CLineList lines;
    if (ReadDefinitionFile(NativePath(m_strPath), lines) != frOk)
        return false;
    LoadDefinition(def, lines);
    return true;
}

void CAutosave::Remove()
{
    QFile::remove(m_strPath);
    QFile::remove(m_strPath + QStringLiteral(".part"));
}
