// The main window's speed as the operator feels it, offscreen: the start-up (construction,
// layout and the first paint of the window, without a generator) and one keystroke in an angle
// edit (the recomputation of both graphs, the measurement, the checks of the edits, the played
// angles, the history step and the repaint of everything that changed); the start-up again
// with an operation log at its largest.
#include "app/dialog_template.h"
#include "app/main_dialog.h"
#include "app/operation_log.h"
#include "link/port_discovery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// No adapter is attached: the window opens without a start-up read.
class CNoAdapterSource : public CAdapterSource
{
public:
    std::vector<AdapterRecord> ListDevices() override { return {}; }
    std::string LookUpComPort(std::uint16_t, std::uint16_t, const std::string&) override
    {
        return {};
    }
    std::vector<PortChoice> PlainPorts() override { return {}; }
};

std::unique_ptr<CMainDialog> OpenWindow(CNoAdapterSource& source)
{
    MainDialogOptions options;
    options.pAdapterSource = &source;
    auto dialog = std::make_unique<CMainDialog>(options);
    dialog->resize(1600, 1000);
    dialog->show();
    dialog->repaint();
    QCoreApplication::processEvents();
    return dialog;
}

// Each iteration opens the window; closing it is not timed.
void TimeStartUps(benchmark::State& state)
{
    CNoAdapterSource source;
    for (auto _ : state) {
        auto dialog = OpenWindow(source);
        benchmark::DoNotOptimize(dialog.get());
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
}

void StartUp(benchmark::State& state)
{
    TimeStartUps(state);
}
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond);

// Alternates two texts so that every keystroke changes the definition. With the inrush
// preset chosen the synthesis runs sixteen cycles and both graphs draw the sequence.
void Keystroke(benchmark::State& state)
{
    CNoAdapterSource source;
    auto dialog = OpenWindow(source);
    if (state.range(0) == 7)
        FindControl<QAbstractButton>(dialog.get(), CMainDialog::IDC_PRESET_7)->click();
    auto* edit = FindControl<QLineEdit>(dialog.get(), CMainDialog::IDC_V12_ANGLE);
    edit->setFocus();
    edit->setText(QStringLiteral("12"));
    bool even = false;
    for (auto _ : state) {
        QTest::keyClick(edit, even ? Qt::Key_Backspace : Qt::Key_5);
        dialog->repaint();
        even = !even;
    }
}
BENCHMARK(Keystroke)->Arg(0)->Arg(7)->ArgName("preset")->Unit(benchmark::kMillisecond);

// The start-up with an operation log at its full size (just under the 1 MB at which it is
// renamed): the panel reads the file and shows its last 500 lines.
void StartUpWithAFullLog(benchmark::State& state)
{
    COperationLog log;
    OperationRecord record;
    record.m_time = QDateTime::currentDateTime();
    record.m_strAction = QStringLiteral("Write waveforms");
    record.m_strPort = QStringLiteral("/dev/ttyUSB0");
    record.m_strPreset = QStringLiteral("2");
    record.m_strFile = QStringLiteral("/home/operator/Documents/Quarvex/three phase 5th.ini");
    record.m_outcome = {OutcomeKind::verified, "Done - Verified"};
    QFile file(log.Path());
    QDir().mkpath(QFileInfo(log.Path()).absolutePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        state.SkipWithError("the log file cannot be written");
        return;
    }
    const QByteArray line = (COperationLog::Line(record) + u'\n').toUtf8();
    while (file.size() + line.size() < COperationLog::kRotateBytes)
        file.write(line);
    file.close();
    TimeStartUps(state);
    QFile::remove(log.Path());
}
BENCHMARK(StartUpWithAFullLog)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home; // the settings of the runs stay out of the user's
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath("state"))); // the operation log
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath("settings"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
