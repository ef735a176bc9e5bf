// How quarvexctl reads the definition, export and calibration files it is given. Strictly by
// default: a script sends a file to the generator unseen, so a file that lacks keys, repeats
// one or holds a value that is no complete number is refused (exit status 2, the first
// offending line and key named) before anything is sent. `--lenient` reads a definition or
// export file as the main program's Load and Import do; `--partial` (import, calibration write)
// accepts a file that lacks keys or sections on purpose, but not one with bad values.
#pragma once

#include "files/file_review.h"
#include "files/line_list.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <cstdint>
#include <span>
#include <string>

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
    exportFile,
    either // an export file when it has section headers
};

// The one reading of a definition or export file's bytes, wherever they come from (a file, a
// pipe, a client's SCPI block): taken into lines and reviewed as reading says. False, with the
// problem in words ("line 3: ..." or why the bytes are no such file), when refused.
bool ReadReviewedBytes(std::span<const std::uint8_t> bytes, InputKind kind, InputReading reading,
                       CLineList& lines, std::string& strProblem);

// Reads the file once and reviews what was read as reading says: a file checked and then read
// again could change in between, and a pipe (`<(...)`) gives its bytes only once. False, with
// "quarvexctl <command>: ..." on standard error ("cannot read FILE: reason", "FILE: line N:
// ..."), when it cannot be read or is refused.
bool ReadInputFile(const QString& strCommand, const QString& strPath, InputKind kind,
                   InputReading reading, CLineList& lines);

// The completeness a calibration file is read with.
FileCompleteness CalibrationCompleteness(InputReading reading);
