/*
 * Loads and saves the remembered port under two settings keys. Loading reads the index first and
 * uses it when it is a non-negative integer, otherwise the saved path; saving always writes the
 * index, -1 for a path port, and writes or removes the path key to match.
 */
#include "link/port_settings.h"

#include <QSettings>

namespace {

const char* const kCommPortKey = "Settings/CommPort";
const char* const kCommPortPathKey = "Settings/CommPortPath";

} // namespace

PortId LoadRememberedPort(QSettings& settings)
{
    bool bOk = false;
    // A missing or non-numeric value gives -1 or fails the conversion, so the path key is read
    // instead.
    int nIndex = settings.value(kCommPortKey, -1).toInt(&bOk);
    if (bOk && nIndex >= 0)
        return PortId::FromIndex(nIndex);
    QString path = settings.value(kCommPortPathKey).toString();
    // With no path either, a default PortId is returned, which IsValid reports as invalid.
    return path.isEmpty() ? PortId() : PortId::FromName(path.toStdString());
}

void SaveRememberedPort(QSettings& settings, const PortId& port)
{
    settings.setValue(kCommPortKey, port.m_nIndex);
    // For an indexed port the path is unused; for an invalid port, removing it makes the next load
    // return an invalid port rather than an older path.
    if (port.m_nIndex < 0 && !port.m_strName.empty())
        settings.setValue(kCommPortPathKey, QString::fromStdString(port.m_strName));
    else
        settings.remove(kCommPortPathKey);
}
