#include "tools/graph_picture.h"

#include "qtshared/graph_plot.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#ifdef QUARVEX_HAVE_SVG
#include <QSvgGenerator>
#endif

namespace {

// The dialog's graph frames: 209 x 150 dialog units of an 8-point font at 96 dpi, 9 units
// apart.
constexpr int kFrameWidth = 313;  // pixels
constexpr int kFrameHeight = 243; // pixels
constexpr int kFrameGap = 14;     // pixels
constexpr int kDpi = 96;
const QColor kDialogFace(240, 240, 240); // the background of the legend rows

struct PictureLayout
{
    QFont m_font;
    int m_nLegendHeight = 0;

    QSize Size() const { return {kFrameWidth, 2 * (kFrameHeight + m_nLegendHeight) + kFrameGap}; }
    int TransientTop() const { return kFrameHeight + m_nLegendHeight + kFrameGap; }
};

PictureLayout Layout()
{
    PictureLayout layout;
    layout.m_font = QGuiApplication::font();
    layout.m_font.setPointSize(8); // the dialog's font
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(qRound(kDpi / 0.0254));
    probe.setDotsPerMeterY(qRound(kDpi / 0.0254));
    layout.m_nLegendHeight = CGraphPlot::LegendHeight(QFontMetrics(layout.m_font, &probe));
    return layout;
}

CGraphPlot PlotOf(const CPointSeriesSink& view)
{
    CGraphPlot plot;
    for (int c = 0; c < kChannelCount; ++c)
        for (double value : view.Series(c))
            plot.AddPoint(c, value);
    return plot;
}

void Draw(QPainter& painter, const PictureLayout& layout, const CPointSeriesSink& normal,
          const CPointSeriesSink& transient)
{
    painter.setFont(layout.m_font);
    painter.fillRect(QRect(QPoint(0, 0), layout.Size()), kDialogFace);
    const QSize frame(kFrameWidth, kFrameHeight);
    CGraphPlot normalPlot = PlotOf(normal);
    normalPlot.DrawGraph(painter, frame);
    painter.translate(0, layout.TransientTop());
    CGraphPlot transientPlot = PlotOf(transient);
    transientPlot.DrawGraph(painter, frame);
}

QByteArray DrawPng(const PictureLayout& layout, const CPointSeriesSink& normal,
                   const CPointSeriesSink& transient, QString& error)
{
    QImage image(layout.Size(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(kDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kDpi / 0.0254));
    {
        QPainter painter(&image);
        Draw(painter, layout, normal, transient);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = "cannot encode the PNG picture";
        return {};
    }
    return bytes;
}

QByteArray DrawSvg([[maybe_unused]] const PictureLayout& layout,
                   [[maybe_unused]] const CPointSeriesSink& normal,
                   [[maybe_unused]] const CPointSeriesSink& transient,
                   [[maybe_unused]] QString& error)
{
#ifdef QUARVEX_HAVE_SVG
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setResolution(kDpi);
    generator.setSize(layout.Size());
    generator.setViewBox(QRect(QPoint(0, 0), layout.Size()));
    generator.setTitle("Quarvex waveforms");
    {
        QPainter painter(&generator);
        Draw(painter, layout, normal, transient);
    }
    return bytes;
#else
    error = "this build has no SVG support";
    return {};
#endif
}

} // namespace

bool CanDrawPicture([[maybe_unused]] PictureFormat format)
{
#ifdef QUARVEX_HAVE_SVG
    return true;
#else
    return format == PictureFormat::png;
#endif
}

QByteArray DrawGraphPicture(const CPointSeriesSink& normal, const CPointSeriesSink& transient,
                            PictureFormat format, QString& error)
{
    const PictureLayout layout = Layout();
    return format == PictureFormat::png ? DrawPng(layout, normal, transient, error)
                                        : DrawSvg(layout, normal, transient, error);
}
