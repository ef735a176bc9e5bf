#include "app/quarvex_app.h"

#include "app/app_icon.h"
#include "app/main_dialog.h"
#include "app/message_box.h"
#include "app/simulated_generator.h"
#include "qtshared/program_settings.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// How often a --screenshot run looks whether the start-up read has ended.
constexpr int kScreenshotPollMs = 50;

} // namespace

CQuarvexApp::CQuarvexApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(SettingsOrganisation());
    setApplicationName(SettingsApplication());
    setApplicationVersion(QStringLiteral(QUARVEX_VERSION));
    setWindowIcon(LoadAppIcon());
}

QString CQuarvexApp::SimulatorStateFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return QDir(folder).filePath(QStringLiteral("virtual-generator.state"));
}

int CQuarvexApp::Run(const ProgramOptions& options)
{
    MainDialogOptions dialogOptions;
    std::optional<CSimulatedGenerator> generator;
    if (options.m_bSimulate) {
        generator.emplace(SimulatorStateFile().toStdString());
        std::string strError;
        if (!generator->Start(strError)) {
            const QString text = QStringLiteral("The virtual generator cannot start: ") +
                                 QString::fromStdString(strError);
            std::fprintf(stderr, "quarvex: %s\n", qPrintable(text));
            if (options.m_strScreenshot.isEmpty()) // nobody to click OK in a picture run
                ShowMessageBox(nullptr, text);
            return 1;
        }
        dialogOptions.extras.m_arAdapters.push_back(generator->Adapter());
    }
    if (!options.m_strPort.isEmpty())
        dialogOptions.preselectedPort = PortFromName(options.m_strPort.toStdString());

    CMainDialog dialog(dialogOptions);
    if (!options.m_strScreenshot.isEmpty())
        ScheduleScreenshot(dialog, options.m_strScreenshot);
    dialog.exec();
    return m_bScreenshotFailed ? 1 : 0;
}

// Once the dialog is shown and the start-up read has ended, its picture is saved and the
// dialog closed.
void CQuarvexApp::ScheduleScreenshot(CMainDialog& dialog, const QString& path)
{
    auto* poll = new QTimer(&dialog);
    poll->setInterval(kScreenshotPollMs);
    connect(poll, &QTimer::timeout, &dialog, [this, &dialog, poll, path] {
        if (!dialog.isVisible() || dialog.Sequencer().IsBusy())
            return;
        poll->stop();
        // A script that asked for the picture learns from the exit status that it has none,
        // and from standard output how the start-up read ended ("Done", "Request failed").
        m_bScreenshotFailed = !dialog.grab().save(path, "PNG");
        if (m_bScreenshotFailed)
            std::fprintf(stderr, "quarvex: cannot save the picture to %s\n",
                         qPrintable(QDir::toNativeSeparators(path)));
        else
            std::printf("%s\n", dialog.Status().toUtf8().constData());
        dialog.reject();
    });
    poll->start();
}
