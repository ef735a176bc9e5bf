// The virtual generator that "quarvex --simulate" serves in its own process on a
// pseudo-terminal (POSIX systems only). The port list offers it as an attached adapter whose
// description names the generator, so the program finds and talks to it exactly as to a
// real one. Its storage areas, selected preset and frequency are kept in a state file, so
// that what was written survives to the next run.
#pragma once

#include "link/port_discovery.h"
#include "sim/virtual_generator.h"

#include <cstdint>
#include <memory>
#include <string>

class CPtyServer;

class CSimulatedGenerator
{
public:
    static constexpr const char* kDescription = "Quarvex virtual generator";

    // strStateFile: where the storage is kept between runs; empty keeps nothing.
    explicit CSimulatedGenerator(std::string strStateFile);
    ~CSimulatedGenerator();
    CSimulatedGenerator(const CSimulatedGenerator&) = delete;
    CSimulatedGenerator& operator=(const CSimulatedGenerator&) = delete;

    // Loads the state file (a missing one is a new, erased generator), opens the
    // pseudo-terminal and serves it in a background thread. On failure says why; a damaged
    // state file is left as it is.
    bool Start(std::string& strError);
    // Stops serving and saves the state; clients see the port vanish.
    void Stop();

    // The path clients open, such as /dev/pts/3.
    std::string PortPath() const;
    // The adapter the port list shows.
    DevType Adapter() const;
    CVirtualGenerator& Generator() { return m_generator; }

private:
    void SaveWhenSettled();
    void Save();
    std::uint64_t StorageVersion();

    CVirtualGenerator m_generator;
    std::unique_ptr<CPtyServer> m_pServer;
    std::string m_strStateFile;
    std::uint64_t m_nSaved = 0; // storage version in the state file
    std::uint64_t m_nSeen = 0;  // storage version at the last idle call
};
