// The link to the generator as its users share it: the port the operator (or the command line)
// has chosen and the Modbus master on it, opened when something needs it. The main dialog (and
// its About box), quarvexctl's device session and serve's device adapter each own one per
// master and hand it to the operation sequencer, which asks it to be open before each request.
#pragma once

#include "link/modbus_master.h"
#include "link/port_id.h"

#include <string>

class CDeviceLink
{
public:
    static constexpr int kBaudRate = CModBusMaster::kLinkBaudRate; // bit/s

    // The master must outlive the link.
    explicit CDeviceLink(CModBusMaster& modbus) : m_modbus(modbus) {}
    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    CModBusMaster& Master() { return m_modbus; }
    const CModBusMaster& Master() const { return m_modbus; }

    // The port chosen; an invalid PortId for none. It is opened when something needs it.
    void SetPort(const PortId& port) { m_chosenPort = port; }
    const PortId& ChosenPort() const { return m_chosenPort; }

    // Makes the chosen port the open one (at kBaudRate). False, with no port open, when none
    // can be opened; OpenFailureText then says why.
    bool EnsureOpen();
    // "No port is chosen." without a port, else "Unable to open <port>: <reason>".
    std::string OpenFailureText() const;
    // Counts the attempts to open a port anew (a switch, or a port closed since): what was read
    // from the generator before the last one may be another generator's.
    int Openings() const { return m_nOpenings; }

private:
    CModBusMaster& m_modbus;
    PortId m_chosenPort;
    int m_nOpenings = 0;
};
