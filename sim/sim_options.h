// Command line of quarvex-sim.
#pragma once

#include "sim/fault_plan.h"

#include <cstdint>
#include <string>
#include <vector>

struct SimOptions
{
    std::string m_strStateFile;
    std::uint8_t m_byMajor = 1; // firmware version 1.5
    std::uint8_t m_byMinor = 5;
    FaultPlan m_plan;
    bool m_bLog = false;
    bool m_bHelp = false;
};

// Arguments without the program name. On failure strError says which argument is wrong.
bool ParseSimOptions(const std::vector<std::string>& arArgs, SimOptions& options,
                     std::string& strError);
const char* SimUsage();
