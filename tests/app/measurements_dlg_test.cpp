// The Measurements window and what the main window shows of it: the tables, spectrum and
// plots of each cycle, the live following of edits, and the clipping label.
#include "app/dialog_template.h"
#include "app/main_dialog.h"
#include "app/measurement_charts.h"
#include "app/measurements_dlg.h"
#include "app/measurements_link.h"
#include "no_adapters.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kRmsColumn = 1;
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
    const QStringList lines = text.split(u'\n');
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

TEST(MeasurementsInTheMainWindow, ButtonOpensAWindowThatFollowsEveryKeystroke)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath("settings"));
    CNoAdapters noAdapters;
    MainDialogOptions options;
    options.pAdapterSource = &noAdapters;
    CMainDialog dlg(options);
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
