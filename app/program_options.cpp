/*
 * Turns the command-line arguments into ProgramOptions, returning an error text or an empty string
 * on success, and gives the usage text.
 */
#include "app/program_options.h"

#include <QCommandLineParser>

QString ParseProgramOptions(const QStringList& arguments, ProgramOptions& options)
{
    QCommandLineParser parser;
    const QCommandLineOption simulateOption(QStringLiteral("simulate"));
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QString(),
                                              QStringLiteral("FILE"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({simulateOption, portOption, screenshotOption, helpOption, versionOption});
    // The parser takes the first entry as the program name, so one is put in front of the
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("quarvex")} + arguments))
        return parser.errorText();
    // Positional arguments are refused, naming the first of them.
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
    options.m_bSimulate = parser.isSet(simulateOption);
    options.m_strPort = parser.value(portOption);
    // An option given with an empty value, such as --port=, is an error; an absent option leaves
    // the field empty, which is accepted.
    if (parser.isSet(portOption) && options.m_strPort.isEmpty())
        return QStringLiteral("--port needs a port");
    options.m_strScreenshot = parser.value(screenshotOption);
    if (parser.isSet(screenshotOption) && options.m_strScreenshot.isEmpty())
        return QStringLiteral("--screenshot needs a file name");
    // Help and version are only recorded here; nothing acts on them in this function.
    options.m_bHelp = parser.isSet(helpOption);
    options.m_bVersion = parser.isSet(versionOption);
    return {};
}

// Written by hand, so an option added to the parser needs its line here too.
QString ProgramUsage()
{
    return QStringLiteral(
        "usage: quarvex [--simulate] [--port PATH] [--screenshot FILE]\n"
        "\n"
        "The Quarvex control program: edits waveform definitions and writes them to the\n"
        "generator's presets.\n"
        "  --simulate         run a virtual generator inside the program and offer it in the\n"
        "                     port list as \"Quarvex virtual generator\"; what is written to it\n"
        "                     is kept for the next run\n"
        "  --port PATH        offer the port PATH (such as /dev/ttyUSB0, /dev/pts/3 or COM7),\n"
        "                     choose it and read the generator's preset from it at start-up\n"
        "  --screenshot FILE  save a picture of the window to FILE (PNG) once the start-up read\n"
        "                     has ended, print the status line it shows (\"Done\") and quit; a\n"
        "                     picture that cannot be saved ends the program with status 1\n"
        "  -h, --help         show this text\n"
        "  --version          show the program's version\n");
}
