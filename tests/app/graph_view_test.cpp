/*
 * Checks a graph view laid over a frame rectangle of its parent widget. It covers the frame plus a
 * legend strip below it, and keeps its plot area inside. When empty it shows a black zero line and
 * no legend; points sent through its point-sink interface are drawn in blue, with a legend entry.
 * The fixture sets the parent's window colour, attaches the view to the frame and shows it, and
 * each test grabs the view and reads pixels, with Count tallying one exact colour over a
 * rectangle.
 */
#include "app/graph_view.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Differs from black, red, green and blue, so background pixels never count as any colour the
// tests look for.
const QColor kWindow(180, 190, 200);

class GraphViewFixture : public ::testing::Test
{
protected:
    GraphViewFixture() : m_view(new CGraphView(&m_dialog))
    {
        QPalette palette = m_dialog.palette();
        palette.setColor(QPalette::Window, kWindow);
        m_dialog.setPalette(palette);
        m_dialog.resize(500, 300);
        m_view->AttachToFrame(m_frame);
        m_dialog.show();
    }

    // QRect's right and bottom are inclusive, so the loops use <=: a rect 4 wide and 1 high visits
    // 4 pixels.
    int Count(const QImage& image, const QRect& rect, const QColor& colour) const
    {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += image.pixelColor(x, y) == colour ? 1 : 0;
        return count;
    }

    QWidget m_dialog;
    const QRect m_frame{20, 10, 400, 121};
    CGraphView* m_view;
};

TEST_F(GraphViewFixture, CoversTheFrameAndALegendStripBelowIt)
{
    EXPECT_EQ(m_view->FrameSize(), m_frame.size());
    EXPECT_EQ(m_view->geometry(),
              QRect(m_frame.topLeft(), m_frame.size() + QSize(0, m_view->LegendStripHeight())));
    EXPECT_GT(m_view->LegendStripHeight(), 5);
}

TEST_F(GraphViewFixture, TheCurvesLieInsideTheFrameBesideTheAxes)
{
    const QRect area = m_view->PlotArea();
    EXPECT_GT(area.left(), 10) << "volt labels";
    EXPECT_LT(area.right(), m_frame.width() - 10) << "ampere labels";
    EXPECT_LE(area.bottom(), m_frame.height());
}

TEST_F(GraphViewFixture, EmptyViewShowsTheZeroLineAndNoLegend)
{
    const QImage image = m_view->grab().toImage();
    const QRect area = m_view->PlotArea();
    EXPECT_EQ(Count(image, QRect(area.left(), area.top() + area.height() / 2, area.width(), 1),
                    Qt::black),
              area.width());
    const QRect below(0, area.bottom() + 1, m_view->width(), m_view->height() - area.bottom() - 1);
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
        EXPECT_EQ(Count(image, below, colour), 0);
}

TEST_F(GraphViewFixture, DrawsWhatTheSynthesisSends)
{
    CGraphPointSink& sink = *m_view;
    // The final count of 8 points shows that ClearPoints dropped this one.
    sink.AddPoint(chV3, 1000.0); // dropped by the clear below
    sink.ClearPoints();
    for (int j = 0; j < 8; ++j)
        sink.AddPoint(chV3, j % 2 == 0 ? 64000.0 : 0.0);
    sink.Redraw();
    const QImage image = m_view->grab().toImage();

    const QRect area = m_view->PlotArea();
    const int step = area.width() / 8;
    EXPECT_EQ(image.pixelColor(area.topLeft()), QColor(Qt::blue)); // first point on the top row
    EXPECT_EQ(image.pixelColor(area.left() + step, area.bottom()), QColor(Qt::blue)); // second
    // The legend: "V3" in the third of eight slots under the curves, nothing in the first two.
    const QRect below(area.left(), area.bottom() + 1, area.width(),
                      m_view->height() - area.bottom() - 1);
    EXPECT_GT(Count(image, below.adjusted(2 * step, 0, 0, 0), Qt::blue), 10);
    EXPECT_EQ(Count(image, QRect(below.left(), below.top(), 2 * step, below.height()), Qt::blue),
              0);
    EXPECT_EQ(m_view->Plot().Points(chV3).size(), 8u);
}

} // namespace
