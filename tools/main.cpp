// quarvexctl <command> [options]: see command_line.cpp for the commands.
#include "tools/command_line.h"
#include "tools/render_command.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Pictures need fonts, and so the GUI application, but never a display.
    std::unique_ptr<QCoreApplication> app;
    if (RenderDrawsPicture(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName("quarvexctl");
    return RunCommandLine(QCoreApplication::arguments().mid(1));
}
