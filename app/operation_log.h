// The operation log: one line for every operator action on the generator and every file the
// definition was saved to or loaded from, with its time, port, preset, file, outcome, whether
// the preset was verified, and the message of a failure. Kept in a file under the user's state
// folder, so that what was written to which preset when can be looked up after the program
// has ended; the main window shows it in a panel.
#pragma once

#include "device/outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

struct OperationRecord
{
    QDateTime m_time;
    QString m_strAction; // "Write waveforms", "Load" ...
    QString m_strPort;   // empty: none
    QString m_strPreset; // "None", "2", "1-7"; empty: none
    QString m_strFile;   // empty: none
    Outcome m_outcome;   // its text is what the operator was told
};

class COperationLog
{
public:
    // A file larger than this is renamed to "<file>.1" (replacing the one before) before the
    // next line, so the log never takes more than twice this.
    static constexpr qint64 kRotateBytes = 1024 * 1024;
    static constexpr int kFieldCount = 8;
    // What Tail reads per line asked for: a line is rarely a quarter of it.
    static constexpr qint64 kTailBytesPerLine = 1024;

    explicit COperationLog(QString path = DefaultPath());

    // operations.log in the program's folder under the user's state folder: $XDG_STATE_HOME
    // (~/.local/state when unset) on Linux and other XDG systems, the application's local data
    // folder elsewhere.
    static QString DefaultPath();

    const QString& Path() const { return m_strPath; }
    // Appends the record's line (the folder made when missing); false, with the reason kept in
    // LastError(), when it cannot be written.
    bool Append(const OperationRecord& record);
    const QString& LastError() const { return m_strError; }
    // The last lines of the file, oldest first, at most nLines.
    QStringList Tail(int nLines) const;

    // The record as one line of tab-separated fields: time (ISO 8601 with its offset), action,
    // port, preset, file, outcome, verified ("yes", "no", or empty where nothing is written),
    // message. A backslash, tab, line feed or carriage return inside a field is written as
    // \\, \t, \n or \r, so each record stays on its line and reads back whole.
    static QString Line(const OperationRecord& record);
    // The fields of a line, unescaped.
    static QStringList Fields(const QString& line);
    // "done", "request failed", ... for the outcome column.
    static QString OutcomeName(OutcomeKind kind);
    // "yes" for a write read back as written, "no" for any other write, empty otherwise.
    static QString VerifiedText(const OperationRecord& record);

private:
    void RotateIfFull();

    QString m_strPath;
    QString m_strError;
};
