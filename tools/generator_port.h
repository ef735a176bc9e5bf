// The port quarvexctl and serve talk to: the one of --port, else the one port discovery
// preselects (an adapter that names the generator, or the port remembered by the main
// program).
#pragma once

#include "link/port_id.h"

#include <QString>

// False, with why in strError, when there is none.
bool ChooseGeneratorPort(const QString& strPort, PortId& port, QString& strError);
