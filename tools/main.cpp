// quarvexctl <command> [options]: see command_line.cpp for the commands.
#include "tools/command_line.h"
#include "tools/interrupt_guard.h"
#include "tools/render_command.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

// The GUI application wants the session's runtime folder and warns when none is named (a
// script run from cron, ssh or a container): such a run gets a private folder of its own,
// removed when the program ends. Only freedesktop systems have that folder.
std::unique_ptr<QTemporaryDir> ProvideRuntimeFolder()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return nullptr;
    auto pFolder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quarvexctl-XXXXXX"));
    if (pFolder->isValid()) // created for this user alone (0700), as the folder must be
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(pFolder->path()));
    return pFolder;
#else
    return nullptr;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // Caught for the whole run, so that no signal ends the program between a temporary
    // file's creation and its removal; commands look at it between their steps.
    const CInterruptGuard guard;
#ifdef SIGPIPE
    // A reader gone from standard output (`export - | head -c 10`) makes the write fail with
    // EPIPE, which the command reports and exits 1 on, its temporary files removed; the
    // signal would end the program silently instead, leaving them.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Pictures need fonts, and so the GUI application, but never a display.
    std::unique_ptr<QTemporaryDir> pRuntimeFolder; // outlives the application
    std::unique_ptr<QCoreApplication> app;
    if (RenderDrawsPicture(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        pRuntimeFolder = ProvideRuntimeFolder();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName("quarvexctl");
    const int nStatus = RunCommandLine(QCoreApplication::arguments().mid(1));
    return CInterruptGuard::Requested() ? CInterruptGuard::ExitStatus() : nStatus;
}
