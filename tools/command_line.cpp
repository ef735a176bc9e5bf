#include "tools/command_line.h"

#include "tools/analyze_command.h"
#include "tools/calibration_command.h"
#include "tools/command_output.h"
#include "tools/device_command_line.h"
#include "tools/device_commands.h"
#include "tools/diff_command.h"
#include "tools/exit_codes.h"
#include "tools/fit_command.h"
#include "tools/render_command.h"
#include "tools/run_command.h"
#include "tools/serve_command.h"
#include "tools/shape_command.h"
#include "tools/verify_command.h"

namespace {

struct ToolCommand
{
    const char* m_strName;
    const char* m_strSummary;
    int (*m_pRun)(const QStringList& arguments);
    bool m_bUsesGenerator = true; // takes --port, --trace and --timing
};

// One line per command; each command lives in its own file.
const ToolCommand kCommands[] = {
    {"render", "print the sample words or values of a waveform definition", RunRenderCommand,
     false},
    {"analyze", "print the readings a meter should show for a definition", RunAnalyzeCommand,
     false},
    {"fit", "fit a recorded waveform (COMTRADE, CSV) to a definition file", RunFitCommand, false},
    {"shape", "write a named test waveform and what the generator plays of it", RunShapeCommand,
     false},
    {"version", "print the generator's firmware version", RunVersionCommand},
    {"status", "print the preset the generator has selected", RunStatusCommand},
    {"select", "select a preset and read its definition back", RunSelectCommand},
    {"write", "write a definition file into a preset", RunWriteCommand},
    {"trigger", "start a transient", RunTriggerCommand},
    {"frequency", "set the output frequency", RunFrequencyCommand},
    {"export", "read presets 1 to 7 into an export file", RunExportCommand},
    {"import", "write an export file into presets 1 to 7", RunImportCommand},
    {"calibration", "read or write the generator's calibration", RunCalibrationCommand},
    {"verify", "compare a preset (or all seven) with a file", RunVerifyCommand},
    {"diff", "compare two definition files or two export files", RunDiffCommand, false},
    {"serve", "serve the generator as an SCPI instrument over TCP", RunServeCommand},
    {"run", "run a test plan and record what the generator played", RunRunCommand},
};

// The options of the device commands may also stand before the command's name.
bool IsLeadingOption(const QString& argument)
{
    return argument == "--trace" || argument == "--timing" || argument == "--port" ||
           argument.startsWith("--port=");
}

QString Usage()
{
    QString text = "usage: quarvexctl [--port PORT] [--trace] [--timing] <command> [options]\n\n"
                   "commands:\n";
    for (const ToolCommand& command : kCommands)
        text += QString("  %1  %2\n").arg(command.m_strName, -11).arg(command.m_strSummary);
    text += "\nquarvexctl <command> --help shows the options of a command;\n"
            "quarvexctl --version shows the program's version.\n\n";
    text += kExitStatusHelp;
    return text;
}

} // namespace

int RunCommandLine(const QStringList& allArguments)
{
    QStringList leading;
    QStringList arguments = allArguments;
    while (!arguments.isEmpty() && IsLeadingOption(arguments.first())) {
        leading << arguments.takeFirst();
        if (leading.last() == "--port" && !arguments.isEmpty())
            leading << arguments.takeFirst();
    }
    if (arguments.isEmpty()) {
        PrintError("quarvexctl: no command given\n\n" + Usage());
        return kExitUsage;
    }
    const QString name = arguments.first();
    if (name == "--help" || name == "-h" || name == "help")
        return PrintResult("", Usage(), kExitOk);
    if (name == "--version")
        return PrintResult("", QStringLiteral("quarvexctl " QUARVEX_VERSION "\n"), kExitOk);
    // A script may put --port before every command; one that needs no generator ignores it.
    for (const ToolCommand& command : kCommands)
        if (name == command.m_strName)
            return command.m_pRun(arguments.mid(1) +
                                  (command.m_bUsesGenerator ? leading : QStringList()));
    PrintError(QString("quarvexctl: unknown command '%1'\n\n").arg(name) + Usage());
    return kExitUsage;
}
