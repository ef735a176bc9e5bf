// A computer with no serial adapters and no plain ports: the main dialog starts without a
// generator unless a test offers one.
#pragma once

#include "link/port_discovery.h"

#include <string>
#include <vector>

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
