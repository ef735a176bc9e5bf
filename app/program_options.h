// The main program's command line: quarvex [--simulate] [--port PATH] [--screenshot FILE]
// [--help] [--version].
#pragma once

#include <QString>
#include <QStringList>

struct ProgramOptions
{
    bool m_bSimulate = false; // serve the virtual generator in-process and offer it as a port
    QString m_strPort;        // a port to preselect, by path (or COMn)
    QString m_strScreenshot;  // save a picture of the window once it is idle, then end
    bool m_bHelp = false;
    bool m_bVersion = false;
};

// Reads the arguments (without the program name). Returns the message of a usage error, or
// an empty text.
QString ParseProgramOptions(const QStringList& arguments, ProgramOptions& options);

QString ProgramUsage();
