/*
 * Holds the command-line handling shared by all device commands. ParseDeviceCommand runs
 * ParseDeviceArguments on a parser that already holds the command's own options. On --help it
 * prints the usage line, the details, the shared options and the exit-status table; on a wrong
 * command line it prints a usage error. It then checks the count of positional arguments against
 * the spec's bounds. Usage errors and unreadable input files both give kExitUsage, before any port
 * is opened.
 */
#include "tools/device_command_line.h"

#include "files/number_text.h"
#include "tools/command_output.h"
#include "tools/exit_codes.h"

const char* const kExitStatusHelp =
    "Exit status:\n"
    "  0  done\n"
    "  1  the port cannot be opened, or an output (file, standard output) cannot be written\n"
    "  2  a wrong command line, or input refused (a file, a value); nothing was sent\n"
    "  3  a block read back failed its CRC twice\n"
    "  4  differences (verify, diff)\n"
    "  5  the port is in use by another program\n"
    "  6  no reply after five sends\n"
    "  7  the generator answered with an exception\n"
    "  8  the connection was lost during the operation\n"
    "  128+N  stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP)\n";

namespace {

// The options ParseDeviceArguments adds for every device command; the help shows them after the
// command's own details.
const char* const kSharedOptions =
    "  --port PORT  the generator's port: a device path, or COMn on Windows; without it the\n"
    "               port the main program would preselect (an adapter that names the\n"
    "               generator, else the port chosen last)\n"
    "  --trace      every frame sent and received, on standard error\n"
    "  --timing     the transfer time against the wire time of its characters, on standard\n"
    "               error\n";

} // namespace

int DeviceUsageError(const DeviceCommandSpec& spec, const QString& strMessage)
{
    PrintError(QString("quarvexctl %1: %2\nusage: %3\nquarvexctl %1 --help shows the options.\n")
                   .arg(spec.m_szName, strMessage, spec.m_szUsage));
    return kExitUsage;
}

std::optional<int> ParseDeviceCommand(const DeviceCommandSpec& spec, QCommandLineParser& parser,
                                      const QStringList& arguments, DeviceArguments& out)
{
    bool bHelp = false;
    const QString strError =
        ParseDeviceArguments(parser, spec.m_szName, arguments, out.m_options, bHelp);
    // Help is checked before the parse error, so --help always prints the help and ends with
    // kExitOk.
    if (bHelp) {
        return PrintResult(
            spec.m_szName,
            QString("usage: %1\n\n%2\n%3%4")
                .arg(spec.m_szUsage, spec.m_szDetails, kSharedOptions, kExitStatusHelp),
            kExitOk);
    }
    if (!strError.isEmpty())
        return DeviceUsageError(spec, strError);
    // The positional arguments are taken only after a successful parse, so callers can index them
    // up to m_nMinArguments - 1.
    out.m_arPositional = parser.positionalArguments();
    const auto nCount = out.m_arPositional.size();
    if (nCount < spec.m_nMinArguments)
        return DeviceUsageError(spec, "missing argument");
    // The first surplus argument sits at index m_nMaxArguments. For example, with a maximum of 1,
    // "select 3 4" names '4'.
    if (nCount > spec.m_nMaxArguments)
        return DeviceUsageError(
            spec,
            QString("unexpected argument '%1'").arg(out.m_arPositional[spec.m_nMaxArguments]));
    return std::nullopt;
}

std::optional<int> RefuseUnreadableFile(const DeviceCommandSpec& spec, const QString& strPath)
{
    const QString strProblem = InputFileProblem(strPath);
    if (strProblem.isEmpty())
        return std::nullopt;
    PrintError(QString("quarvexctl %1: %2\n").arg(spec.m_szName, strProblem));
    return kExitUsage;
}

std::optional<int> ParsePresetNumber(const QString& strText)
{
    const std::optional<int> nPreset = ParseWholeInt(strText.toStdU16String());
    // Unlike --preset on the definition commands, -1 is refused here, as is any text that is not a
    // whole number.
    if (!nPreset || *nPreset < 0 || *nPreset > 7)
        return std::nullopt;
    return nPreset;
}
