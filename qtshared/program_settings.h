// The per-user settings store of both programs: the main program's remembered port, windows,
// folders and files, and what quarvexctl takes from it (the remembered port), under one name.
// The same name is the folder of the programs' data and state files.
#pragma once

#include <QSettings>
#include <QString>

QString SettingsOrganisation(); // "Tamberlin"
QString SettingsApplication();  // "quarvex"

QSettings ProgramSettings();
