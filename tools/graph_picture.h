// The main dialog's two graph views drawn into a picture with the dialog's own drawing code
// (CGraphPlot): the normal graph above the transient graph, each followed by its legend row,
// at the size of the dialog's graph frames. Needs a QGuiApplication (fonts).
#pragma once

#include "tools/point_series_sink.h"

#include <QByteArray>
#include <QString>

enum class PictureFormat
{
    png,
    svg
};

// Whether this build can write the format (SVG needs Qt's Svg module).
bool CanDrawPicture(PictureFormat format);

// The picture file's bytes; empty when it could not be made (error says why).
QByteArray DrawGraphPicture(const CPointSeriesSink& normal, const CPointSeriesSink& transient,
                            PictureFormat format, QString& error);
