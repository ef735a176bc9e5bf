// How quarvexctl reads the definition, export and calibration files it is given. Strictly by
// default: a script sends a file to the generator unseen, so a file that lacks keys, repeats
// one or holds a value that is no complete number is refused (exit status 2, the first
// offending line and key named) before anything is sent. `--lenient` reads a definition or
// export file as the main program's Load and Import do; `--partial` (import, calibration write)
// accepts a file that lacks keys or sections on purpose, but not one with bad values.
#pragma once

#include "files/file_review.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

enum class InputReading
{
    strict,  // complete and sound
    partial, // sound, keys and sections may be missing
    lenient  // as the main program loads it
};

// The options --lenient and, where the command takes it, --partial.
struct InputReadingOptions
{
    QCommandLineOption m_lenient{"lenient"};
    QCommandLineOption m_partial{"partial"};

    void AddTo(QCommandLineParser& parser, bool bPartialToo) const;
    InputReading From(const QCommandLineParser& parser) const;
};

// The help lines of the two options.
extern const char* const kLenientHelp;
extern const char* const kPartialHelp;

enum class InputKind
{
    definition,
    exportFile
};

// Reviews the file as reading says; false, with "quarvexctl <command>: FILE: line N: ..." on
// standard error, when it is refused. A file that cannot be read at all passes: the command's
// own reading reports it in its words.
bool AcceptInputFile(const QString& strCommand, const QString& strPath, InputKind kind,
                     InputReading reading);

// The completeness a calibration file is read with.
FileCompleteness CalibrationCompleteness(InputReading reading);
