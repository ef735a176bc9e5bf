// quarvex: the generator's control program. See program_options.cpp for its options.
#include "app/program_options.h"
#include "app/quarvex_app.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Help, version and usage errors need no display.
    ProgramOptions options;
    const QString error = ParseProgramOptions(arguments, options);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "quarvex: %s\n%s", qPrintable(error), qPrintable(ProgramUsage()));
        return 2;
    }
    if (options.m_bHelp) {
        std::fputs(qPrintable(ProgramUsage()), stdout);
        return 0;
    }
    if (options.m_bVersion) {
        std::printf("quarvex %s\n", QUARVEX_VERSION);
        return 0;
    }
    CQuarvexApp app(argc, argv);
    return app.Run(options);
}
