#include "qtshared/graph_plot.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kOutside(200, 200, 200); // what lies around the graph before it is drawn

// Draws the plot into an image of the client size plus the legend row below it.
class GraphFixture : public ::testing::Test
{
protected:
    QImage Draw(int width, int height)
    {
        m_nLegendTop = height;
        QImage image(width, height + 40, QImage::Format_RGB32);
        image.fill(kOutside);
        QPainter painter(&image);
        m_nLegendHeight = CGraphPlot::LegendHeight(painter.fontMetrics());
        m_plot.DrawGraph(painter, QSize(width, height));
        return image;
    }

    void AddFlat(int channel, double value, int points = 4)
    {
        for (int j = 0; j < points; ++j)
            m_plot.AddPoint(channel, value);
    }

    static int CountInRow(const QImage& image, int y, const QColor& colour, int x0 = 0, int x1 = -1)
    {
        if (x1 < 0)
            x1 = image.width();
        int count = 0;
        for (int x = x0; x < x1; ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        return count;
    }

    static int CountInRect(const QImage& image, const QRect& rect, const QColor& colour)
    {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            count += CountInRow(image, y, colour, rect.left(), rect.right() + 1);
        return count;
    }

    CGraphPlot m_plot;
    int m_nLegendTop = 0;
    int m_nLegendHeight = 0;
};

TEST_F(GraphFixture, EmptyViewIsWhiteWithTheZeroLineAndNoLegend)
{
    const QImage image = Draw(160, 101);
    for (int y = 0; y < 101; ++y) {
        const QColor expected = y == 50 ? kBlack : kWhite;
        EXPECT_EQ(CountInRow(image, y, expected, 0, 160), 160) << "row " << y;
    }
    EXPECT_EQ(CountInRect(image, QRect(0, 101, 160, 40), kOutside), 160 * 40);
}

TEST_F(GraphFixture, MidValueLiesHalfTheRangeAboveTheBottom)
{
    AddFlat(chV2, 32000.0);
    const int height = 100;
    const QImage image = Draw(200, height);
    const int expectedY = (height - 1) - (height - 1) / 2;
    EXPECT_EQ(CountInRow(image, expectedY, kRed, 0, 150), 150);
    for (int y = 0; y < height; ++y) {
        if (y != expectedY) {
            EXPECT_EQ(CountInRow(image, y, kRed, 0, 200), 0) << "row " << y;
        }
    }
}

TEST_F(GraphFixture, ValuesBeyondTheRangeAreDrawnOnTheEdges)
{
    for (double value : {70000.0, 70000.0, 64000.0, -1000.0, -5000.0, 0.0})
        m_plot.AddPoint(chV1, value);
    const QImage image = Draw(600, 80);                      // 100 pixels per point
    EXPECT_EQ(CountInRow(image, 0, kBlack, 0, 201), 201);    // points 0 to 2 on the top row
    EXPECT_EQ(CountInRow(image, 79, kBlack, 300, 501), 201); // points 3 to 5 on the bottom row
    EXPECT_EQ(CountInRow(image, 1, kBlack, 0, 200), 0);
}

TEST_F(GraphFixture, PointsAreSpreadOverTheWidthByTruncatedSteps)
{
    for (double value : {64000.0, 0.0, 64000.0})
        m_plot.AddPoint(chV1, value);
    const QImage image = Draw(10, 50); // 3.33 pixels per point: x = 0, 3, 6
    EXPECT_EQ(image.pixelColor(0, 0), kBlack);
    EXPECT_EQ(image.pixelColor(3, 49), kBlack);
    EXPECT_EQ(image.pixelColor(6, 0), kBlack);
    EXPECT_EQ(CountInRow(image, 0, kBlack, 7, 10), 0);
    EXPECT_EQ(CountInRow(image, 49, kBlack), 1);
}

TEST_F(GraphFixture, EachChannelHasItsColourAndLineStyle)
{
    const struct
    {
        Channel channel;
        QColor colour;
        bool dotted;
    } styles[] = {
        {chV1, kBlack, false}, {chV2, kRed, false}, {chV3, kBlue, false}, {chVN, kGreen, false},
        {chI1, kBlack, true},  {chI2, kRed, true},  {chI3, kBlue, true},  {chIN, kGreen, true},
    };
    const int height = 161;
    for (int i = 0; i < kChannelCount; ++i)
        AddFlat(styles[i].channel, 7000.0 * (i + 1));
    const QImage image = Draw(400, height);
    const double scale = (height - 1) / 64000.0;
    for (int i = 0; i < kChannelCount; ++i) {
        const int y = height - 1 - static_cast<int>(scale * (7000.0 * (i + 1)));
        const int drawn = CountInRow(image, y, styles[i].colour, 0, 300);
        if (styles[i].dotted) {
            EXPECT_GE(drawn, 120) << kChannelNames[styles[i].channel]; // half of it
            EXPECT_LE(drawn, 180) << kChannelNames[styles[i].channel];
        } else {
            EXPECT_EQ(drawn, 300) << kChannelNames[styles[i].channel];
        }
    }
}

TEST_F(GraphFixture, VoltagesAreDrawnOverCurrents)
{
    AddFlat(chI2, 20000.0);
    AddFlat(chV1, 20000.0);
    const QImage image = Draw(300, 61);
    const int y = 60 - static_cast<int>(60 / 60000.0 * 18000.0);
    EXPECT_EQ(CountInRow(image, y, kBlack, 0, 225), 225);
    EXPECT_EQ(CountInRow(image, y, kRed), 0);
}

TEST_F(GraphFixture, LegendShowsOnlyDrawnChannelsInTheirSlots)
{
    AddFlat(chV1, 40000.0);
    AddFlat(chI3, 10000.0);
    const int width = 800;
    const QImage image = Draw(width, 100);
    const int slotWidth = width / 8;
    const QRect strip(0, m_nLegendTop, slotWidth, m_nLegendHeight);
    EXPECT_GT(CountInRect(image, strip, kBlack), 10);                             // "V1"
    EXPECT_GT(CountInRect(image, strip.translated(6 * slotWidth, 0), kBlue), 10); // "I3"
    for (int slot : {1, 2, 3, 4, 5, 7})
        EXPECT_EQ(CountInRect(image, strip.translated(slot * slotWidth, 0), kOutside),
                  strip.width() * strip.height())
            << "slot " << slot;
    // The line after the label reaches 4 pixels short of the next slot.
    const int lineY = m_nLegendTop + m_nLegendHeight / 2;
    EXPECT_EQ(image.pixelColor(slotWidth - 4, lineY), kBlack);
    EXPECT_EQ(image.pixelColor(slotWidth - 3, lineY), kOutside);
    EXPECT_EQ(image.pixelColor(slotWidth - 20, lineY), kBlack);
}

TEST_F(GraphFixture, PointsOfOtherChannelsAreIgnoredAndClearEmptiesAll)
{
    m_plot.AddPoint(-1, 1.0);
    m_plot.AddPoint(8, 1.0);
    m_plot.AddPoint(chIN, 5.0);
    for (int c = 0; c < kChannelCount; ++c)
        EXPECT_EQ(m_plot.Points(c).size(), c == chIN ? 1u : 0u);
    m_plot.ClearPoints();
    EXPECT_TRUE(m_plot.Points(chIN).empty());
}

// The generator plays every word from 0 to 64000: a peak above 62000 or a trough below 2000
// is drawn where it lies, not along an edge (a 10 % fifth harmonic at 30 degrees peaks near
// 62900 without clipping).
TEST_F(GraphFixture, PeaksTheGeneratorPlaysAreNotDrawnOnTheEdges)
{
    for (double value : {62900.0, 1100.0})
        m_plot.AddPoint(chV1, value);
    const int height = 641; // 100 value units a pixel
    const QImage image = Draw(200, height);
    EXPECT_EQ(CountInRow(image, 0, kBlack), 0) << "nothing on the top row";
    EXPECT_EQ(CountInRow(image, height - 1, kBlack), 0) << "nothing on the bottom row";
    EXPECT_EQ(image.pixelColor(0, height - 1 - 629), kBlack);  // 62900
    EXPECT_EQ(image.pixelColor(100, height - 1 - 11), kBlack); // 1100
}

} // namespace
