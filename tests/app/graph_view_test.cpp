#include "app/graph_view.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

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

TEST_F(GraphViewFixture, EmptyViewShowsTheZeroLineOnlyAndNoLegend)
{
    const QImage image = m_view->grab().toImage();
    const QRect frame(QPoint(0, 0), m_frame.size());
    const QRect strip(0, frame.height(), frame.width(), m_view->LegendStripHeight());
    EXPECT_EQ(Count(image, frame, Qt::white), frame.width() * (frame.height() - 1));
    EXPECT_EQ(Count(image, QRect(0, 60, 400, 1), Qt::black), 400);
    EXPECT_EQ(Count(image, strip, kWindow), strip.width() * strip.height());
}

TEST_F(GraphViewFixture, DrawsWhatTheSynthesisSends)
{
    CGraphPointSink& sink = *m_view;
    sink.AddPoint(chV3, 1000.0); // dropped by the clear below
    sink.ClearPoints();
    for (int j = 0; j < 8; ++j)
        sink.AddPoint(chV3, j % 2 == 0 ? 64000.0 : 0.0);
    sink.Redraw();
    const QImage image = m_view->grab().toImage();

    const int slotWidth = 400 / 8;
    const QRect strip(0, 121, 400, m_view->LegendStripHeight());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));    // first point on the top row
    EXPECT_EQ(image.pixelColor(50, 120), QColor(Qt::blue)); // second on the bottom row
    EXPECT_GT(Count(image, strip.adjusted(2 * slotWidth, 0, 0, 0), Qt::blue), 10); // "V3" slot
    EXPECT_EQ(Count(image, QRect(0, 121, 2 * slotWidth, strip.height()), kWindow),
              2 * slotWidth * strip.height());
    EXPECT_EQ(m_view->Plot().Points(chV3).size(), 8u);
}

} // namespace
