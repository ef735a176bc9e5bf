#include "tools/generator_port.h"

#include "link/port_discovery.h"
#include "link/port_settings.h"
#include "link/system_adapter_source.h"
#include "qtshared/program_settings.h"

bool ChooseGeneratorPort(const QString& strPort, PortId& port, QString& strError)
{
    if (!strPort.isEmpty()) {
        port = PortFromName(strPort.toStdString());
        return true;
    }
    CSystemAdapterSource source;
    QSettings settings = ProgramSettings();
    const PortId remembered = LoadRememberedPort(settings);
    const PortList list = DiscoverPorts(source, {}, remembered);
    if (list.m_nSelection < 0) {
        strError = remembered.IsValid()
                       ? QString("no generator found and the port remembered, %1, is not there; "
                                 "give one with --port")
                             .arg(QString::fromStdString(remembered.OpenedName()))
                       : QString("no generator found and no port remembered; give one with --port");
        return false;
    }
    port = list.m_arEntries[static_cast<std::size_t>(list.m_nSelection)].m_port;
    return true;
}
