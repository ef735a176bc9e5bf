// The port remembered between runs, in the program's per-user settings (organisation
// "Tamberlin", application "quarvex"): "Settings/CommPort" holds the zero-based COM index (-1
// when absent or when the port is named by path) and "Settings/CommPortPath" the path of a port
// that has no COM index.
#pragma once

#include "link/port_id.h"

class QSettings;

PortId LoadRememberedPort(QSettings& settings);
void SaveRememberedPort(QSettings& settings, const PortId& port);
