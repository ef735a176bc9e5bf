// The definition being edited, saved aside every few seconds while it holds edits that no file
// and no generator holds, so that a crash, a kill or a power cut loses at most those seconds.
// An orderly end removes it (the question before closing has been asked); one left behind is
// offered for restoring at the next start.
#pragma once

#include "waveform/waveform_definition.h"

#include <QDateTime>
#include <QString>

class CAutosave
{
public:
    static constexpr int kIntervalMs = 3000;

    // The file beside the operation log (the user's state folder).
    explicit CAutosave(QString path);

    const QString& Path() const { return m_strPath; }
    bool Exists() const;
    // When it was last written.
    QDateTime Time() const;
    // Written whole under another name and then put in place, so a kill in the middle leaves
    // the previous copy; false when it cannot be written.
    bool Save(const WaveformDefinition& def);
    // False when it is gone or cannot be read.
    bool Load(WaveformDefinition& def) const;
    void Remove();

private:
    QString m_strPath;
};
