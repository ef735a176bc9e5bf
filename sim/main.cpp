// quarvex-sim: a virtual generator on a pseudo-terminal.
#include "sim/pty_server.h"
#include "sim/sim_options.h"
#include "sim/state_file.h"

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

// Set only while the server in main is alive and cleared before main returns, so the signal
// handler never reaches a destroyed server.
CPtyServer* g_pServer = nullptr;

// Runs in signal context, so it does nothing but call RequestStop, which the server declares fit
// for a signal handler.
extern "C" void OnStopSignal(int)
{
    if (g_pServer)
        g_pServer->RequestStop();
}

void InstallStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SIGHUP is handled as well, so closing the terminal also ends Serve normally and the final
    // save still runs.
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(nSignal, &action, nullptr);
}

// Saves the storage once it has stopped changing for one idle period, so that a transfer of
// many pages is written once, and a killed simulator loses at most that last moment.
class CStateKeeper
{
public:
    CStateKeeper(CVirtualGenerator& generator, std::string strPath)
        : m_generator(generator), m_strPath(std::move(strPath))
    {
        // Both start at the version loaded from the state file, so storage that is already on disk
        // is not written again at once.
        m_nSaved = m_nSeen = Version();
    }

    void Idle()
    {
        std::uint64_t nNow = Version();
        // Saves only when the version differs from the saved one and has not moved since the
        // previous idle call: with 5 saved, idle calls that see 9, 12 and 12 save only on the
        // third.
        if (nNow != m_nSaved && nNow == m_nSeen)
            Save();
        m_nSeen = nNow;
    }

    bool Save()
    {
        std::uint64_t nVersion = 0;
        // The copy and its version come from one WithModel call, so the recorded version matches
        // the storage that is written even while requests keep arriving; the file is written
        // outside that call.
        CDeviceModel copy = m_generator.WithModel([&](CDeviceModel& model) {
            nVersion = model.StorageVersion();
            return model;
        });
        std::string strError;
        if (!SaveDeviceState(copy, m_strPath, strError)) {
            std::fprintf(stderr, "quarvex-sim: %s\n", strError.c_str());
            return false;
        }
        // A failed save leaves m_nSaved unchanged, so the next idle call with the same version
        // tries again.
        m_nSaved = nVersion;
        return true;
    }

private:
    std::uint64_t Version()
    {
        return m_generator.WithModel([](CDeviceModel& model) { return model.StorageVersion(); });
    }

    CVirtualGenerator& m_generator;
    std::string m_strPath;
    std::uint64_t m_nSaved = 0;
    std::uint64_t m_nSeen = 0;
};

void PrintNewRequests(const CVirtualGenerator& generator, int& nPrinted)
{
    for (const LoggedRequest& request : generator.RequestLog()) {
        // The log can hold requests that were already printed; because requests are numbered from
        // 1 in order, nPrinted marks how far printing got.
        if (request.m_nNumber <= nPrinted)
            continue;
        std::fprintf(stderr, "%d %s\n", request.m_nNumber, request.Describe().c_str());
        nPrinted = request.m_nNumber;
    }
}

} // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    std::string strError;
    if (!ParseSimOptions({argv + 1, argv + argc}, options, strError)) {
        std::fprintf(stderr, "quarvex-sim: %s\n(--help lists the options)\n", strError.c_str());
        return 2;
    }
    if (options.m_bHelp) {
        std::fputs(SimUsage(), stdout);
        return 0;
    }

    CVirtualGenerator generator;
    generator.SetFaults(options.m_plan);
    // Without a state file the model keeps its empty storage, and that counts as loaded.
    bool bLoaded = generator.WithModel([&](CDeviceModel& model) {
        model.SetFirmwareVersion(options.m_byMajor, options.m_byMinor);
        return options.m_strStateFile.empty() ||
               LoadDeviceState(options.m_strStateFile, model, strError);
    });
    if (!bLoaded) {
        std::fprintf(stderr, "quarvex-sim: %s\n", strError.c_str());
        return 1;
    }

    CPtyServer server(generator);
    if (!server.Open(strError)) {
        std::fprintf(stderr, "quarvex-sim: cannot open a pseudo-terminal: %s\n", strError.c_str());
        return 1;
    }
    g_pServer = &server;
    InstallStopHandlers();

    // Without --state there is no keeper, so both the idle saves and the final save are skipped.
    std::optional<CStateKeeper> keeper;
    if (!options.m_strStateFile.empty())
        keeper.emplace(generator, options.m_strStateFile);
    int nPrinted = 0;
    server.SetIdleHandler(
        [&] {
            if (keeper)
                keeper->Idle();
            if (options.m_bLog)
                PrintNewRequests(generator, nPrinted);
        },
        100);

    // The slave path is the first line on stdout and is flushed at once, so a process reading the
    // pipe gets it before serving begins.
    std::printf("%s\n", server.SlavePath().c_str());
    std::fflush(stdout);
    bool bServed = server.Serve();
    // Prints the requests that arrived after the last idle call.
    if (options.m_bLog)
        PrintNewRequests(generator, nPrinted);
    // This final save catches changes made within the last idle period.
    bool bSaved = !keeper || keeper->Save();
    g_pServer = nullptr;
    // Exits with 1 when serving or the final save failed.
    return bServed && bSaved ? 0 : 1;
}
