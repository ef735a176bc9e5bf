#include "tools/command_line.h"

#include "tools/command_output.h"
#include "tools/exit_codes.h"
#include "tools/render_command.h"

namespace {

struct ToolCommand
{
    const char* m_strName;
    const char* m_strSummary;
    int (*m_pRun)(const QStringList& arguments);
};

// One line per command; each command lives in its own file.
const ToolCommand kCommands[] = {
    {"render", "print the sample words or values of a waveform definition", RunRenderCommand},
};

QString Usage()
{
    QString text = "usage: quarvexctl <command> [options]\n\ncommands:\n";
    for (const ToolCommand& command : kCommands)
        text += QString("  %1  %2\n").arg(command.m_strName, -8).arg(command.m_strSummary);
    text += "\nquarvexctl <command> --help shows the options of a command.\n";
    return text;
}

} // namespace

int RunCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        PrintError("quarvexctl: no command given\n\n" + Usage());
        return kExitUsage;
    }
    const QString name = arguments.first();
    if (name == "--help" || name == "-h" || name == "help") {
        PrintOutput(Usage());
        return kExitOk;
    }
    for (const ToolCommand& command : kCommands)
        if (name == command.m_strName)
            return command.m_pRun(arguments.mid(1));
    PrintError(QString("quarvexctl: unknown command '%1'\n\n").arg(name) + Usage());
    return kExitUsage;
}
