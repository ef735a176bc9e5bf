// quarvexctl <command> [options]: see command_line.cpp for the commands.
#include "tools/command_line.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("quarvexctl");
    return RunCommandLine(QCoreApplication::arguments().mid(1));
}
