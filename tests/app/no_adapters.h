// Test double of the adapter listing: no adapter attached and no plain port, so a dialog
// offers only what a test adds.
#pragma once

#include "link/port_discovery.h"

class CNoAdapters : public CAdapterSource
{
public:
    std::vector<AdapterRecord> ListDevices() override { return {}; }
    std::string LookUpComPort(std::uint16_t, std::uint16_t, const std::string&) override
    {
        return {};
    }
    std::vector<PortChoice> PlainPorts() override { return {}; }
};
