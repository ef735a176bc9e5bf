#include "qtshared/program_settings.h"

QString SettingsOrganisation()
{
    return QStringLiteral("Tamberlin");
}

QString SettingsApplication()
{
    return QStringLiteral("quarvex");
}

QSettings ProgramSettings()
{
    return QSettings(SettingsOrganisation(), SettingsApplication());
}
