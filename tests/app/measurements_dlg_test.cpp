// The Measurements window and what the main window shows of it: the tables, spectrum and
// plots of each cycle, the live following of edits, and the clipping label.
#include "app/dialog_template.h"
#include "app/main_dialog.h"
#include "app/measurement_charts.h"
#include "app/measurements_dlg.h"
#include "app/measurements_link.h"
#include "offline_main_dialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kRmsColumn = 1;
class MeasurementsInTheMainWindow : public OfflineMainDialogTest
{
};

constexpr int kClippedColumn = 5;
constexpr int kPhaseColumn = 7;

WaveformMeasurement Measured(const WaveformDefinition& def, const CalibrationTable& cal = {})
{
    CWaveformMeter meter;
    return meter.Measure(def, cal);
}

QString Cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

QStringList TabNames(const CMeasurementsDlg& dlg)
{
    QStringList names;
    for (int i = 0; i < dlg.SpectrumCycle()->count(); ++i)
        names << dlg.SpectrumCycle()->itemText(i);
    return names;
}

TEST(MeasurementsDlg, ShowsTablesSpectrumAndPlotsOfEachCycle)
{
    CMeasurementsDlg dlg;
    WaveformDefinition def;
    def.m_fNormalScale[chV1][4] = 5;
    def.m_fNormalPhase[chV1][4] = 30;
    dlg.ShowMeasurement(Measured(def));
    dlg.show();
    EXPECT_FALSE(dlg.isModal());
    EXPECT_EQ(dlg.windowTitle(), "Measurements");
    EXPECT_EQ(TabNames(dlg), (QStringList{"normal", "transient"}));
    EXPECT_EQ(dlg.PlotCount(), 2);
    EXPECT_TRUE(Cell(dlg.ChannelTable(0), chV1, kRmsColumn).startsWith("55."))
        << Cell(dlg.ChannelTable(0), chV1, kRmsColumn).toStdString();
    EXPECT_EQ(Cell(dlg.ChannelTable(0), chV2, kPhaseColumn), "118.125");
    EXPECT_EQ(Cell(dlg.ChannelTable(0), chVN, 3), "none"); // crest of a silent channel
    EXPECT_EQ(Cell(dlg.ChannelTable(0), chV1, kClippedColumn), "0");
    EXPECT_EQ(Cell(dlg.PhaseTable(0), 1, 2), "1.00000"); // pf of phase 2: I2 is V2 scaled
    EXPECT_EQ(dlg.Plot(0)->Plot().Points(chV1).size(), 128u);

    // The spectrum of the chosen channel and cycle: V1 of the normal cycle has harmonic 5.
    dlg.SpectrumCycle()->setCurrentIndex(0);
    dlg.SpectrumChannel()->setCurrentIndex(chV1);
    EXPECT_EQ(dlg.Spectrum()->Harmonics(), (std::vector<int>{1, 5}));
    dlg.SpectrumCycle()->setCurrentIndex(1);
    EXPECT_EQ(dlg.Spectrum()->Harmonics(), (std::vector<int>{1}));
    dlg.SpectrumChannel()->setCurrentIndex(chVN);
    EXPECT_TRUE(dlg.Spectrum()->Harmonics().empty());

    // The inrush preset has three cycles; the choice of channel stays.
    def.m_nPreset = 7;
    dlg.ShowMeasurement(Measured(def));
    EXPECT_EQ(TabNames(dlg), (QStringList{"normal", "first-decaying", "steady"}));
    EXPECT_EQ(dlg.PlotCount(), 3);
    EXPECT_EQ(dlg.SpectrumChannel()->currentIndex(), chVN);
}

TEST(MeasurementsDlg, PlotsGrowWithTheWindow)
{
    CMeasurementsDlg dlg;
    dlg.ShowMeasurement(Measured(WaveformDefinition{}));
    dlg.resize(900, 600);
    dlg.show();
    QCoreApplication::processEvents();
    const QSize before = dlg.Plot(0)->size();
    dlg.resize(1400, 1000);
    QCoreApplication::processEvents();
    const QSize after = dlg.Plot(0)->size();
    EXPECT_GT(after.width(), before.width());
    EXPECT_GT(after.height(), before.height());
}

// The readings leave the window as tab-separated text: each cycle under its name, each table
// with its column heads and its row heads, the same cells the window shows.
TEST(MeasurementsDlg, CopyPutsEveryTableOnTheClipboardAsTabSeparatedText)
{
    CMeasurementsDlg dlg;
    WaveformDefinition def;
    def.m_fNormalScale[chV1][4] = 10;
    dlg.ShowMeasurement(Measured(def));
    dlg.show();
    QGuiApplication::clipboard()->clear();
    auto* copy = dlg.findChild<QPushButton*>("copyReadings");
    ASSERT_NE(copy, nullptr);
    copy->click();
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_EQ(text, dlg.ReadingsText());
    const QStringList all = text.split(u'\n');
    // The source first: the definition's file (none yet) and when the readings were taken.
    ASSERT_GT(all.size(), 3);
    EXPECT_EQ(all[0], "Definition\t(not saved)");
    EXPECT_TRUE(all[1].startsWith("Time\t")) << all[1].toStdString();
    EXPECT_TRUE(QDateTime::fromString(all[1].mid(5), Qt::ISODate).isValid());
    EXPECT_EQ(all[2], "");
    const QStringList lines = all.mid(3);
    ASSERT_GT(lines.size(), 2 * (1 + 1 + kChannelCount + 1 + 4));
    EXPECT_EQ(lines[0], "normal");
    EXPECT_EQ(lines[1], "Channel\tDC\tRMS\tPeak\tCrest\tTHD %\tClipped\tH1 RMS\tH1 phase \u00B0");
    const QStringList v1 = lines[2].split(u'\t');
    ASSERT_EQ(v1.size(), 9);
    EXPECT_TRUE(v1[0].startsWith("V1")) << v1[0].toStdString();
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(v1[column + 1], Cell(dlg.ChannelTable(0), chV1, column)) << column;
    EXPECT_EQ(lines[2 + kChannelCount], "Phase\tP (W)\tS (VA)\tPF");
    EXPECT_TRUE(lines.contains("transient"));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Save readings..." writes CSV or JSON by the name chosen, with the definition's file and the
// time; the CSV rows are the cells the window shows.
TEST(MeasurementsDlg, SaveWritesCsvOrJsonWithTheDefinitionAndTheTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CMeasurementsDlg dlg;
    WaveformDefinition def;
    def.m_fNormalScale[chV2][2] = 20;
    dlg.ShowMeasurement(Measured(def));
    dlg.SetDefinitionFile("/lab/defs/third, \"harmonic\".ini");
    dlg.SetClock(
        [] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::OffsetFromUTC, 7200); });
    QString chosen;
    QStringList messages;
    dlg.SetSaveHooks([&chosen](QWidget*) { return chosen; },
                     [&messages](QWidget*, const QString& text) { messages << text; });
    auto* save = dlg.findChild<QPushButton*>("saveReadings");
    ASSERT_NE(save, nullptr);

    chosen = dir.filePath("readings.csv");
    save->click();
    const QString csv = QString::fromUtf8(ReadAll(chosen));
    const QStringList records = csv.split("\r\n");
    ASSERT_GT(records.size(), 5);
    EXPECT_EQ(records[0], "Definition,\"/lab/defs/third, \"\"harmonic\"\".ini\",,,,,,,,");
    EXPECT_EQ(records[1], "Time,2026-05-06T07:08:09+02:00,,,,,,,,");
    EXPECT_EQ(records[3], "Cycle,Channel,DC,RMS,Peak,Crest,THD %,Clipped,H1 RMS,H1 phase \u00B0");
    QStringList v2{"normal", "V2 (V)"};
    for (int column = 0; column < 8; ++column)
        v2 << Cell(dlg.ChannelTable(0), chV2, column);
    EXPECT_EQ(records[4 + chV2], v2.join(u','));

    chosen = dir.filePath("readings.JSON");
    save->click();
    const QByteArray json = ReadAll(chosen);
    EXPECT_TRUE(json.startsWith("{\"definition\": \"/lab/defs/third, \\\"harmonic\\\".ini\", "
                                "\"time\": \"2026-05-06T07:08:09+02:00\",\n \"preset\": -1,"))
        << json.left(200).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A file that cannot be written is said, and nothing is left behind.
    chosen = dir.filePath("no such folder/readings.csv");
    save->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The readings could not be saved to " + chosen))
        << messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(chosen));
    // Cancel writes nothing and says nothing.
    chosen.clear();
    save->click();
    EXPECT_EQ(messages.size(), 1);
}

#ifdef QUARVEXCTL_PROGRAM
// The saved JSON is what quarvexctl analyze --format json prints for the same definition file,
// with the definition and the time ahead of it.
TEST_F(MeasurementsInTheMainWindow, SavedJsonIsAnalyzesOutputForTheDefinitionFile)
{
    CMainDialog dlg(m_options);
    const QString definition = m_home.filePath("fifth harmonic.ini");
    const QString readings = m_home.filePath("readings.json");
    OperatorPrompts prompts;
    prompts.fnMessageBox = [](QWidget*, const QString& text) {
        ADD_FAILURE() << text.toStdString();
    };
    prompts.fnSaveFile = [&](QWidget*, const FileDialogRequest& request) {
        return request.m_strDefaultSuffix == "ini" ? definition : readings;
    };
    prompts.fnConfirm = [](QWidget*, const QString&) { return true; };
    dlg.SetPrompts(prompts);
    dlg.show();
    FindControl<QLineEdit>(&dlg, CMainDialog::IDC_V12_ANGLE)->setText("100");
    FindControl<QPushButton>(&dlg, CMainDialog::IDC_SAVE)->click();
    ASSERT_EQ(dlg.DefinitionFile(), definition);

    FindControl<QPushButton>(&dlg, CMeasurementsLink::kMeasurementsButtonId)->click();
    auto* window = dlg.findChild<CMeasurementsDlg*>();
    ASSERT_NE(window, nullptr);
    window->findChild<QPushButton*>("saveReadings")->click();
    const QByteArray saved = ReadAll(readings);
    const QByteArray head = "{\"definition\": \"" + definition.toUtf8() + "\", \"time\": \"";
    ASSERT_TRUE(saved.startsWith(head)) << saved.left(200).toStdString();
    const qsizetype body = saved.indexOf("\n \"preset\"");
    ASSERT_GT(body, 0);

    QProcess analyze;
    analyze.start(QUARVEXCTL_PROGRAM, {"analyze", "--format", "json", "--preset",
                                       QString::number(dlg.Definition().m_nPreset), definition});
    ASSERT_TRUE(analyze.waitForFinished(60000));
    ASSERT_EQ(analyze.exitCode(), 0) << analyze.readAllStandardError().toStdString();
    EXPECT_EQ("{" + saved.mid(body + 2), analyze.readAllStandardOutput());
}
#endif

// At 680 pixels no head and no number is cut short: the table scrolls sideways instead.
TEST(MeasurementsDlg, ANarrowWindowCutsNoHeadOrNumber)
{
    CMeasurementsDlg dlg;
    dlg.ShowMeasurement(Measured(WaveformDefinition{}));
    dlg.show();
    dlg.resize(680, 700);
    QCoreApplication::processEvents();
    for (const QTableWidget* table : {dlg.ChannelTable(0), dlg.PhaseTable(0)}) {
        const QFontMetrics heads(table->horizontalHeader()->font());
        for (int column = 0; column < table->columnCount(); ++column) {
            const QString head = table->horizontalHeaderItem(column)->text();
            EXPECT_GE(table->columnWidth(column), heads.horizontalAdvance(head))
                << head.toStdString();
            for (int row = 0; row < table->rowCount(); ++row)
                EXPECT_GE(table->columnWidth(column),
                          table->fontMetrics().horizontalAdvance(Cell(table, row, column)))
                    << head.toStdString() << " row " << row;
        }
    }
}

TEST(MeasurementsLink, ClippingLabelNamesTheClippedChannelsAndHidesOtherwise)
{
    QWidget dialog;
    auto* button = new QPushButton("Measurements...", &dialog);
    auto* label = new QLabel(&dialog);
    CMeasurementsLink link(&dialog, button, label);
    dialog.show();

    WaveformDefinition def;
    CalibrationTable cal;
    link.Follow(def, cal);
    EXPECT_TRUE(label->isHidden());

    def.m_fNormalScale[chV1][4] = 10; // 110 percent at the crest
    cal.m_nOffset[chI3] = 3000;       // only the calibrated samples pass full scale
    link.Follow(def, cal);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), "Clipped at full scale: V1, I3");

    link.Follow(WaveformDefinition{}, CalibrationTable{});
    EXPECT_TRUE(label->isHidden());

    // The button opens the window on the latest readings; it follows while open.
    EXPECT_EQ(link.Window(), nullptr);
    button->click();
    ASSERT_NE(link.Window(), nullptr);
    EXPECT_TRUE(link.Window()->isVisible());
    link.Follow(def, cal);
    EXPECT_EQ(Cell(link.Window()->ChannelTable(0), chV1, kClippedColumn), "10");
    EXPECT_EQ(Cell(link.Window()->ChannelTable(1), chI3, kClippedColumn), "11");
}

TEST_F(MeasurementsInTheMainWindow, ButtonOpensAWindowThatFollowsEveryKeystroke)
{
    CMainDialog dlg(m_options);
    dlg.show();

    auto* button = FindControl<QPushButton>(&dlg, CMeasurementsLink::kMeasurementsButtonId);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "&Measurements...");
    // In the left column under Load; the clipping label under the channel boxes.
    const auto place = [&dlg](int id) {
        const QWidget* control = FindControl<QWidget>(&dlg, id);
        return QRect(control->mapTo(&dlg, QPoint(0, 0)), control->size());
    };
    EXPECT_GT(place(CMeasurementsLink::kMeasurementsButtonId).top(), place(1172).bottom());
    EXPECT_LT(place(CMeasurementsLink::kMeasurementsButtonId).left(), place(1172).right());
    EXPECT_TRUE(button->isVisible());
    auto* label = FindControl<QLabel>(&dlg, CMeasurementsLink::kClippingLabelId);
    ASSERT_NE(label, nullptr);
    label->show(); // placed by the layout once shown
    QCoreApplication::processEvents();
    EXPECT_GT(place(CMeasurementsLink::kClippingLabelId).top(), place(1186).top());
    EXPECT_EQ(place(CMeasurementsLink::kClippingLabelId).left(), place(1179).left());
    label->hide();
    EXPECT_TRUE(label->isHidden());

    button->click();
    auto* window = dlg.findChild<CMeasurementsDlg*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(Cell(window->ChannelTable(0), chV2, kPhaseColumn), "118.125");

    // Each keystroke in the V12 angle is measured at once: 6 degrees are 2 steps (5.625),
    // 64 degrees 22 steps (61.875).
    auto* v12 = FindControl<QLineEdit>(&dlg, CMainDialog::IDC_V12_ANGLE);
    v12->clear();
    QTest::keyClicks(v12, "6");
    EXPECT_EQ(Cell(window->ChannelTable(0), chV2, kPhaseColumn), "5.625");
    QTest::keyClicks(v12, "4");
    EXPECT_EQ(Cell(window->ChannelTable(0), chV2, kPhaseColumn), "61.875");
    EXPECT_TRUE(label->isHidden());
}

} // namespace
