#include "app/simulated_generator.h"

#include "sim/state_file.h"

#ifndef _WIN32
#include "sim/pty_server.h"
#else
// No pseudo-terminals on this system: the server is never made.
class CPtyServer
{
};
#endif

#include <cstdio>

namespace {

// How often the serving thread looks whether the storage has settled and should be saved.
constexpr int kSaveCheckMs = 200;

} // namespace

CSimulatedGenerator::CSimulatedGenerator(std::string strStateFile)
    : m_strStateFile(std::move(strStateFile))
{
}

CSimulatedGenerator::~CSimulatedGenerator()
{
    Stop();
}

#ifndef _WIN32

bool CSimulatedGenerator::Start(std::string& strError)
{
    const bool bLoaded = m_strStateFile.empty() || m_generator.WithModel([&](CDeviceModel& model) {
        return LoadDeviceState(m_strStateFile, model, strError);
    });
    if (!bLoaded)
        return false;
    m_nSaved = m_nSeen = StorageVersion();
    auto pServer = std::make_unique<CPtyServer>(m_generator);
    if (!pServer->Open(strError)) {
        strError = "cannot open a pseudo-terminal: " + strError;
        return false;
    }
    pServer->SetIdleHandler([this] { SaveWhenSettled(); }, kSaveCheckMs);
    if (!pServer->Start()) {
        strError = "cannot start serving the pseudo-terminal";
        return false;
    }
    m_pServer = std::move(pServer);
    return true;
}

void CSimulatedGenerator::Stop()
{
    if (!m_pServer)
        return;
    m_pServer->Close();
    m_pServer.reset();
    Save(); // also the selected preset and the frequency, which are no storage
}

std::string CSimulatedGenerator::PortPath() const
{
    return m_pServer ? m_pServer->SlavePath() : std::string();
}

#else

bool CSimulatedGenerator::Start(std::string& strError)
{
    strError = "the virtual generator needs pseudo-terminals, which this system does not have";
    return false;
}

void CSimulatedGenerator::Stop() {}

std::string CSimulatedGenerator::PortPath() const
{
    return {};
}

#endif

DevType CSimulatedGenerator::Adapter() const
{
    DevType adapter;
    adapter.m_strProductId = "6001";
    adapter.m_strSerial = "QVSIM001";
    adapter.m_strVendorId = "0403";
    adapter.m_strDescription = kDescription;
    adapter.m_strPortName = PortPath();
    return adapter;
}

std::uint64_t CSimulatedGenerator::StorageVersion()
{
    return m_generator.WithModel([](CDeviceModel& model) { return model.StorageVersion(); });
}

// Runs in the serving thread: a transfer of many pages is saved once, when it has ended.
void CSimulatedGenerator::SaveWhenSettled()
{
    const std::uint64_t nNow = StorageVersion();
    if (nNow != m_nSaved && nNow == m_nSeen)
        Save();
    m_nSeen = nNow;
}

void CSimulatedGenerator::Save()
{
    if (m_strStateFile.empty())
        return;
    std::uint64_t nVersion = 0;
    const CDeviceModel copy = m_generator.WithModel([&](CDeviceModel& model) {
        nVersion = model.StorageVersion();
        return model;
    });
    std::string strError;
    if (SaveDeviceState(copy, m_strStateFile, strError))
        m_nSaved = nVersion;
    else
        std::fprintf(stderr, "quarvex: virtual generator state not saved: %s\n", strError.c_str());
}
