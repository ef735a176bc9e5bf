#include "app/graph_view.h"
#include "app/waveform_graph.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_synthesizer.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const QColor kGrid(222, 222, 222);
const QColor kStageBand(226, 234, 250);

class WaveformGraphTest : public ::testing::Test
{
protected:
    WaveformGraphTest()
    {
        m_graph.resize(700, 800);
        m_graph.show();
    }

    // 128 points of one cycle: every channel on the zero line but V1 at 62000 and I1 at
    // 2000 on point 32.
    void FillOneCycle()
    {
        for (int j = 0; j < 128; ++j) {
            m_graph.Plot().AddPoint(chV1, j == 32 ? 62000.0 : 32000.0);
            m_graph.Plot().AddPoint(chI1, j == 32 ? 2000.0 : 32000.0);
        }
    }

    QPoint AtPoint(double point, int y) const
    {
        const QRect area = m_graph.PlotArea();
        return {area.left() + static_cast<int>(std::lround(point * area.width() / 128.0)), y};
    }

    void Wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(at, m_graph.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_graph, &event);
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, m_graph.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&m_graph, &event);
    }

    CWaveformGraph m_graph;
};

TEST_F(WaveformGraphTest, TheWheelZoomsTimeCtrlWheelValuesAndHomeOrADoubleClickShowAll)
{
    FillOneCycle();
    const QRect area = m_graph.PlotArea();
    const QPoint centre = area.center();
    const double anchor = (centre.x() - area.left()) * 128.0 / area.width();

    Wheel(centre, 120); // one notch in: 128 / 1.25 points about the mouse
    GraphWindow window = m_graph.Plot().Window();
    EXPECT_NEAR(window.m_fLast - window.m_fFirst, 102.4, 1e-9);
    EXPECT_NEAR(window.m_fFirst, anchor - anchor / 1.25, 1e-9);
    EXPECT_EQ(window.m_fMin, 0.0);
    EXPECT_EQ(window.m_fMax, 64000.0);

    Wheel(centre, 120, Qt::ControlModifier);
    window = m_graph.Plot().Window();
    EXPECT_NEAR(window.m_fMax - window.m_fMin, 51200.0, 1e-6);
    EXPECT_NEAR(window.m_fLast - window.m_fFirst, 102.4, 1e-9);

    QTest::keyClick(&m_graph, Qt::Key_Home);
    EXPECT_EQ(m_graph.Plot().Window(), (GraphWindow{0.0, 128.0, 0.0, 64000.0}));
    EXPECT_FALSE(m_graph.Plot().IsZoomed());

    Wheel(centre, 240);
    EXPECT_TRUE(m_graph.Plot().IsZoomed());
    Mouse(QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(m_graph.Plot().Window(), (GraphWindow{0.0, 128.0, 0.0, 64000.0}));

    // Zooming out never shows more than the whole picture, nor in less than a few points.
    Wheel(centre, -1200);
    EXPECT_EQ(m_graph.Plot().Window(), (GraphWindow{0.0, 128.0, 0.0, 64000.0}));
    Wheel(centre, 120 * 40);
    window = m_graph.Plot().Window();
    EXPECT_NEAR(window.m_fLast - window.m_fFirst, CGraphPlot::kMinimumPoints, 1e-9);
}

TEST_F(WaveformGraphTest, DraggingPansAndStopsAtTheEnds)
{
    FillOneCycle();
    const QRect area = m_graph.PlotArea();
    m_graph.ZoomAt(area.center(), 2.0, Qt::Horizontal | Qt::Vertical); // 64 points, 32000
    const GraphWindow zoomed = m_graph.Plot().Window();
    ASSERT_NEAR(zoomed.m_fLast - zoomed.m_fFirst, 64.0, 1e-9);

    // 100 pixels left and 50 down: later points, higher values.
    const QPoint start = area.center();
    Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, start + QPoint(-100, 50), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, start + QPoint(-100, 50), Qt::LeftButton, Qt::NoButton);
    const GraphWindow panned = m_graph.Plot().Window();
    EXPECT_NEAR(panned.m_fFirst - zoomed.m_fFirst, 100.0 * 64.0 / area.width(), 1e-9);
    EXPECT_NEAR(panned.m_fLast - panned.m_fFirst, 64.0, 1e-9);
    EXPECT_NEAR(panned.m_fMin - zoomed.m_fMin, 50.0 * 32000.0 / (area.height() - 1), 1e-6);

    // Far beyond the end the window rests on it.
    Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, start + QPoint(-5000, -5000), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(m_graph.Plot().Window(), (GraphWindow{64.0, 128.0, 0.0, 32000.0}));

    // A move without the button only reads.
    Mouse(QEvent::MouseMove, start + QPoint(40, 0), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(m_graph.Plot().Window(), (GraphWindow{64.0, 128.0, 0.0, 32000.0}));
}

// Point 32 of a 60 Hz cycle lies 32 / (128 x 60) s = 4.167 ms after its start; 62000 counts
// on a voltage are 30000 / 30000 x 55 V x sqrt(2) = 77.78 V, 2000 counts on a current
// -1000 A x sqrt(2) = -1414.2 A.
TEST_F(WaveformGraphTest, TheReadoutGivesTimeAndEachChannelsValueAtTheNearestPoint)
{
    FillOneCycle();
    m_graph.SetTimeBase(60.0);
    const int y = m_graph.PlotArea().center().y();
    EXPECT_EQ(m_graph.ReadoutAt(AtPoint(32, y)), "t = 4.167 ms\nV1  77.78 V\nI1  -1414.2 A");
    EXPECT_EQ(m_graph.ReadoutAt(AtPoint(31.8, y)), "t = 4.167 ms\nV1  77.78 V\nI1  -1414.2 A");
    EXPECT_EQ(m_graph.ReadoutAt(AtPoint(0, y)), "t = 0.000 ms\nV1  0.00 V\nI1  0.0 A");

    // Zoomed, the same point lies elsewhere and reads the same.
    m_graph.Plot().SetWindow({24.0, 40.0, 0.0, 64000.0});
    const QRect area = m_graph.PlotArea();
    const QPoint middle(area.left() + area.width() / 2, y); // (24 + 40) / 2 = 32
    EXPECT_EQ(m_graph.ReadoutAt(middle), "t = 4.167 ms\nV1  77.78 V\nI1  -1414.2 A");

    // A sequence whose first point is its 256th: 288 / (128 x 60) s.
    m_graph.SetTimeBase(60.0, 256);
    EXPECT_EQ(m_graph.ReadoutAt(middle).section('\n', 0, 0), "t = 37.500 ms");
    // Without a frequency the readout counts instants.
    m_graph.SetTimeBase(0.0);
    EXPECT_EQ(m_graph.ReadoutAt(middle).section('\n', 0, 0), "instant 32");

    EXPECT_EQ(m_graph.ReadoutAt(area.topLeft() - QPoint(3, 3)), "") << "outside the curves";
    m_graph.Plot().ClearPoints();
    EXPECT_EQ(m_graph.ReadoutAt(middle), "") << "nothing to read";
}

// The grid follows the volt axis: 40 V lies at 32000 + 40 / (55 x sqrt(2)) x 30000 counts.
TEST_F(WaveformGraphTest, TheGridLiesOnTheVoltTicks)
{
    const QImage image = m_graph.grab().toImage();
    const QRect area = m_graph.PlotArea();
    const double counts = 32000.0 + 40.0 / (55.0 * std::sqrt(2.0)) * 30000.0;
    const int y = area.top() + (area.height() - 1) -
                  static_cast<int>(std::ceil(counts * (area.height() - 1) / 64000.0));
    int grid = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        grid += image.pixelColor(x, y) == kGrid ? 1 : 0;
    EXPECT_GT(grid, area.width() * 9 / 10);
    int between = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        between += image.pixelColor(x, y + 3) == kGrid ? 1 : 0;
    EXPECT_LT(between, area.width() / 4) << "rows beside a tick are not grid rows";
}

class SavedGraph : public WaveformGraphTest
{
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

TEST_F(SavedGraph, PngHoldsThePictureTheWidgetShows)
{
    FillOneCycle();
    QString error;
    ASSERT_TRUE(m_graph.SaveGraph(Path("graph.png"), error)) << error.toStdString();
    QImage saved;
    ASSERT_TRUE(saved.load(Path("graph.png"), "PNG"));
    EXPECT_EQ(saved.size(), m_graph.size());
    const QImage shown = m_graph.grab().toImage().convertToFormat(saved.format());
    EXPECT_EQ(saved, shown);
}

TEST_F(SavedGraph, SvgIsAnSvgDocument)
{
    if (!CWaveformGraph::CanSaveSvg())
        GTEST_SKIP() << "built without Qt's Svg module";
    FillOneCycle();
    QString error;
    ASSERT_TRUE(m_graph.SaveGraph(Path("graph.svg"), error)) << error.toStdString();
    QFile file(Path("graph.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int elements = 0;
    QString root;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (elements++ == 0)
                root = xml.name().toString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(root, "svg");
    EXPECT_GT(elements, 20); // curves, grid, labels
}

TEST_F(SavedGraph, TheContextMenuSavesWhereTheOperatorChose)
{
    FillOneCycle();
    m_graph.SetSaveNameFn([this](QWidget*) { return Path("chosen.png"); });
    std::unique_ptr<QMenu> menu(m_graph.CreateContextMenu(nullptr));
    QAction* save = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Save Graph As...")
            save = action;
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_FALSE(QImage(Path("chosen.png")).isNull());

    // Cancelled, nothing is written.
    m_graph.SetSaveNameFn([](QWidget*) { return QString(); });
    save->trigger();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(SavedGraph, AFolderThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    QString error;
    const QString path = Path("missing/graph.png");
    EXPECT_FALSE(m_graph.SaveGraph(path, error));
    EXPECT_TRUE(error.contains("graph.png")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// The inrush sequence: the normal view shows all sixteen cycles in three named bands; the
// transient view shows the fourteen after the normal ones, on the sequence's time axis.
class InrushViews : public ::testing::Test
{
protected:
    InrushViews()
    {
        m_def.m_nPreset = kInrushPreset;
        m_normal.resize(900, 400);
        m_transient.resize(900, 400);
        m_normal.show();
        m_transient.show();
    }

    void Recompute()
    {
        PrepareWaveformViews(m_def, m_normal, m_transient);
        m_synthesizer.RecomputeWaveforms(m_def, m_cal, m_show, m_normal, m_transient);
        ShowInrushStages(m_def, m_normal, m_transient);
    }

    static double Peak(const std::vector<double>& series, std::size_t first, std::size_t count)
    {
        double peak = 0;
        for (std::size_t j = first; j < first + count; ++j)
            peak = std::max(peak, series[j]);
        return peak;
    }

    // Columns of the stage band's colour along the area's top rows, between two points.
    static int BandColumns(CGraphView& view, int first, int last)
    {
        const QImage image = view.grab().toImage();
        const QRect area = view.PlotArea();
        const int y = area.top() + area.height() / 4;
        int columns = 0;
        for (int x =
                 area.left() + first * area.width() / static_cast<int>(view.Plot().LongestSeries());
             x < area.left() + last * area.width() / static_cast<int>(view.Plot().LongestSeries());
             ++x)
            columns += image.pixelColor(x, y) == kStageBand ? 1 : 0;
        return columns;
    }

    WaveformDefinition m_def;
    CalibrationTable m_cal;
    ChannelShowFlags m_show;
    CWaveformSynthesizer m_synthesizer;
    CGraphView m_normal;
    CGraphView m_transient;
};

TEST_F(InrushViews, EachStageHasItsBandAndTheTransientViewShowsTheDecay)
{
    Recompute();
    const std::vector<GraphStage>& stages = m_normal.Plot().Stages();
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[0].m_strName, "Normal (2 cycles)");
    EXPECT_EQ(stages[1].m_strName, "Decaying (12 cycles)");
    EXPECT_EQ(stages[2].m_strName, "Steady (2 cycles)");
    EXPECT_EQ(stages[1].m_nFirst, 256);
    EXPECT_EQ(stages[2].m_nFirst, 1792);
    EXPECT_EQ(stages[2].m_nFirst + stages[2].m_nCount, 2048);
    // The second band is tinted over most of its width, the others are not.
    EXPECT_GT(BandColumns(m_normal, 256, 1792), (1536 * m_normal.PlotArea().width() / 2048) / 2);
    EXPECT_EQ(BandColumns(m_normal, 0, 250), 0);

    ASSERT_EQ(m_transient.Plot().Points(chI1).size(), 1792u);
    EXPECT_EQ(m_transient.Plot().Points(chI1).front(), m_normal.Plot().Points(chI1)[256]);
    ASSERT_EQ(m_transient.Plot().Stages().size(), 2u);
    EXPECT_EQ(m_transient.Plot().Stages()[1].m_nFirst, 1536);
    EXPECT_GT(BandColumns(m_transient, 1536, 1792), 0) << "the steady band";
    // The transient view's first point is the sequence's 256th: 256 / (128 x 60) s.
    EXPECT_NEAR(*m_transient.TimeOfPoint(0), 33.333333, 1e-5);

    // Default definition: a 100 % fundamental, 30000 counts. The first decaying cycle peaks
    // at instant 32, t = 0.32 s: 30000 x exp(-0.032) = 29055 counts; the steady currents keep
    // exp(-1.536) = 0.21524 of the fundamental (6457 counts), the voltages all of it.
    const std::vector<double>& current = m_transient.Plot().Points(chI1);
    EXPECT_NEAR(Peak(current, 0, 128), 61055.0, 1.0);
    EXPECT_NEAR(Peak(current, 1536, 256), 38457.0, 1.0);
    EXPECT_NEAR(Peak(m_transient.Plot().Points(chV1), 1536, 256), 62000.0, 2.0);

    // Another preset: one cycle each, no bands.
    m_def.m_nPreset = 1;
    Recompute();
    EXPECT_TRUE(m_normal.Plot().Stages().empty());
    EXPECT_TRUE(m_transient.Plot().Stages().empty());
    EXPECT_EQ(m_transient.Plot().Points(chV1).size(), 128u);
    EXPECT_NEAR(*m_transient.TimeOfPoint(0), 0.0, 1e-12);
}

} // namespace
