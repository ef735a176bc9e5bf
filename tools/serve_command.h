// quarvexctl serve: the generator as an SCPI instrument on a TCP port (see scpi_server.h).
#pragma once

#include <QStringList>

int RunServeCommand(const QStringList& arguments);
