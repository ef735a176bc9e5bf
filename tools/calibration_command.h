// quarvexctl calibration read | write: the generator's calibration to and from a calibration file.
#pragma once

#include <QStringList>

int RunCalibrationCommand(const QStringList& arguments);
