// The command-line handling that every device command shares: its usage and help texts, the
// shared options, and the count of its arguments.
#pragma once

#include "tools/device_session.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// The exit statuses as --help lists them (the same list as the manual page and the completion).
extern const char* const kExitStatusHelp;

struct DeviceCommandSpec
{
    const char* m_szName;    // "select", "calibration read"
    const char* m_szUsage;   // "quarvexctl [--port PORT] select N [-o FILE.ini]"
    const char* m_szDetails; // what it does and its own options, one line each
    int m_nMinArguments;
    int m_nMaxArguments;
};

struct DeviceArguments
{
    DeviceOptions m_options;
    QStringList m_arPositional;
};

// Parses the arguments with the command's own options already in the parser. Returns the exit
// status when the command must end here (--help: 0; a usage error, told: 2).
std::optional<int> ParseDeviceCommand(const DeviceCommandSpec& spec, QCommandLineParser& parser,
                                      const QStringList& arguments, DeviceArguments& out);

// "quarvexctl <name>: <message>", the usage line and where the help is; returns 2.
int DeviceUsageError(const DeviceCommandSpec& spec, const QString& strMessage);

// A file the command reads that cannot be opened: "quarvexctl <name>: cannot read FILE: reason"
// and 2, before anything is sent; nullopt when it can be read.
std::optional<int> RefuseUnreadableFile(const DeviceCommandSpec& spec, const QString& strPath);

// A preset number 0 ... 7 (0 is None); nullopt for anything else.
std::optional<int> ParsePresetNumber(const QString& strText);
