// The command line shared by the commands that compute a waveform definition without a
// generator (render, analyze):
//   [--preset N] [--format F] [-o FILE] [--calibration FILE] [DEFINITION.ini]
#pragma once

#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <QString>
#include <QStringList>

#include <optional>

struct DefinitionCommandLine
{
    int m_nPreset = -1;
    QString m_strFormat;      // empty: the command's default
    QString m_strOutput;      // empty: standard output
    QString m_strCalibration; // empty: neutral calibration
    QString m_strDefinition;  // empty: the default definition
    bool m_bLenient = false;  // the definition file read as Load reads it
    bool m_bHelp = false;
};

// Fills options from the arguments of `command`; --format takes one of formats. On a usage
// error returns its message, else an empty text.
QString ParseDefinitionCommandLine(const QString& command, const QStringList& arguments,
                                   const QStringList& formats, DefinitionCommandLine& options);

// Prints "quarvexctl COMMAND: message", the usage line and where the options are explained;
// returns the exit status of a wrong command line.
int DefinitionUsageError(const QString& command, const QString& usageLine, const QString& message);

// Prints the help (usage line and options) when asked for, or the usage error when the
// command line has a problem, and gives the exit status; nothing when the command is to run.
std::optional<int> HelpOrUsageError(const QString& command, const QString& usageLine,
                                    const QString& optionsText,
                                    const DefinitionCommandLine& options, const QString& problem);

// Reads the definition file (strictly unless --lenient: tools/input_files.h), as Load does (the
// preset stays the command line's) and the calibration file. A file that cannot be used is reported
// as "quarvexctl COMMAND: FILE: reason" and gives false: nothing is to be computed or written then.
bool LoadDefinitionInput(const QString& command, const DefinitionCommandLine& options,
                         WaveformDefinition& def, CalibrationTable& cal);
