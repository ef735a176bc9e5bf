// quarvex-sim as a program: the port path on its first line, answers on that pseudo-terminal,
// a clean end on SIGTERM, and storage kept in its state file across runs.
#include "link/modbus_codec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(10);

int RemainingMs(Clock::time_point until)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads from fd until strEnd has been read or the deadline passes.
std::string ReadUntil(int nFd, const std::string& strEnd)
{
    std::string strText;
    auto until = Clock::now() + kDeadline;
    while (strText.find(strEnd) == std::string::npos) {
        pollfd pfd{nFd, POLLIN, 0};
        if (::poll(&pfd, 1, RemainingMs(until)) <= 0)
            break;
        char ach[512];
        ssize_t n = ::read(nFd, ach, sizeof ach);
        if (n <= 0)
            break;
        strText.append(ach, static_cast<std::size_t>(n));
    }
    return strText;
}

class SimProcess
{
public:
    ~SimProcess()
    {
        if (m_nPid > 0) {
            ::kill(m_nPid, SIGKILL);
            ::waitpid(m_nPid, nullptr, 0);
        }
        if (m_nOut >= 0)
            ::close(m_nOut);
    }

    bool Start(const std::vector<std::string>& arArgs)
    {
        int anPipe[2];
        if (::pipe(anPipe) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, anPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, anPipe[0]);
        std::vector<std::string> arAll = {QUARVEX_SIM_PATH};
        arAll.insert(arAll.end(), arArgs.begin(), arArgs.end());
        std::vector<char*> argv;
        for (std::string& str : arAll)
            argv.push_back(str.data());
        argv.push_back(nullptr);
        int nResult =
            posix_spawn(&m_nPid, QUARVEX_SIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(anPipe[1]);
        m_nOut = anPipe[0];
        return nResult == 0;
    }

    std::string FirstLine()
    {
        std::string strLine = ReadUntil(m_nOut, "\n");
        return strLine.substr(0, strLine.find('\n'));
    }

    // Exit status, or -1 when the process has not ended within the deadline.
    int WaitExit()
    {
        auto until = Clock::now() + kDeadline;
        while (Clock::now() < until) {
            int nStatus = 0;
            pid_t nDone = ::waitpid(m_nPid, &nStatus, WNOHANG);
            if (nDone == m_nPid) {
                m_nPid = -1;
                return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
            }
            // Wait for the pipe to close (the child's end) rather than spinning.
            pollfd pfd{m_nOut, POLLIN, 0};
            if (::poll(&pfd, 1, 20) > 0) {
                char ach[256];
                [[maybe_unused]] auto n = ::read(m_nOut, ach, sizeof ach);
            }
        }
        return -1;
    }
    void Signal(int nSignal) { ::kill(m_nPid, nSignal); }

private:
    pid_t m_nPid = -1;
    int m_nOut = -1;
};

// A raw client of the simulator's port.
class PortClient
{
public:
    explicit PortClient(const std::string& strPath)
    {
        m_nFd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (m_nFd >= 0 && tcgetattr(m_nFd, &settings) == 0) {
            cfmakeraw(&settings);
            tcsetattr(m_nFd, TCSANOW, &settings);
        }
    }
    ~PortClient()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    bool IsOpen() const { return m_nFd >= 0; }

    std::string Ask(const std::vector<std::uint8_t>& pdu)
    {
        std::string strFrame = modbus::EncodeFrame(pdu);
        if (::write(m_nFd, strFrame.data(), strFrame.size()) !=
            static_cast<ssize_t>(strFrame.size()))
            return "write failed";
        return ReadUntil(m_nFd, "\n");
    }

private:
    int m_nFd = -1;
};

bool WaitForFileText(const std::string& strPath, const std::string& strText)
{
    auto until = Clock::now() + kDeadline;
    while (Clock::now() < until) {
        std::ifstream in(strPath);
        std::string strAll((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (strAll.find(strText) != std::string::npos)
            return true;
        // Nothing to wait on but the file itself: look again after a poll of nothing.
        ::poll(nullptr, 0, 10);
    }
    return false;
}

std::vector<std::uint8_t> WriteRequest(std::uint16_t wRegister, std::uint16_t wValue)
{
    return {
        1, 16, static_cast<std::uint8_t>(wRegister >> 8), static_cast<std::uint8_t>(wRegister), 0,
        1, 2,  static_cast<std::uint8_t>(wValue >> 8),    static_cast<std::uint8_t>(wValue)};
}

TEST(SimProgramTest, ServesOnItsPortAndEndsCleanly)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--version", "2.7"}));
    std::string strPath = sim.FirstLine();
    ASSERT_EQ(strPath.rfind("/dev/", 0), 0u) << strPath;
    {
        PortClient client(strPath);
        ASSERT_TRUE(client.IsOpen());
        EXPECT_EQ(client.Ask({1, 3, 0x0F, 0x00, 0x00, 0x06}),
                  ":01030C1E0000000000000700000000CB\r\n");
        auto version = modbus::DecodeFrame(client.Ask({1, 3, 0x00, 0x00, 0x00, 0x08}));
        ASSERT_TRUE(version.has_value());
        ASSERT_EQ(version->size(), 3u + 16);
        EXPECT_EQ(version->at(17), 2);
        EXPECT_EQ(version->at(18), 7);
    }
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitExit(), 0);
}

TEST(SimProgramTest, StateFileKeepsStorageAcrossRuns)
{
    auto dir =
        std::filesystem::temp_directory_path() / ("quarvex-sim-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string strState = (dir / "gen.state").string();

    for (int nRun = 0; nRun < 2; ++nRun) {
        SimProcess sim;
        ASSERT_TRUE(sim.Start({"--state", strState}));
        PortClient client(sim.FirstLine());
        ASSERT_TRUE(client.IsOpen());
        if (nRun == 0) {
            EXPECT_EQ(client.Ask(WriteRequest(0x0F01, 31)), ":01100F010001DE\r\n");
            EXPECT_EQ(client.Ask(WriteRequest(0x0F04, 0x1F08)), ":01100F040001DB\r\n");
            EXPECT_EQ(client.Ask(WriteRequest(0x1003, 0xBEEF)),
                      modbus::EncodeFrame(std::vector<std::uint8_t>{1, 16, 0x10, 0x03, 0, 1}));
        } else {
            EXPECT_EQ(client.Ask(WriteRequest(0x0F04, 0x1F08)), ":01100F040001DB\r\n");
            EXPECT_EQ(client.Ask({1, 3, 0x10, 0x03, 0x00, 0x01}),
                      modbus::EncodeFrame(std::vector<std::uint8_t>{1, 3, 2, 0xBE, 0xEF}));
        }
        if (nRun == 0) {
            // Saved once the storage has been quiet for a moment: a kill then loses nothing.
            ASSERT_TRUE(WaitForFileText(strState, "page 1F08"));
            sim.Signal(SIGKILL);
            EXPECT_EQ(sim.WaitExit(), 128 + SIGKILL);
        } else {
            sim.Signal(SIGTERM);
            EXPECT_EQ(sim.WaitExit(), 0);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(strState + ".tmp"));
    std::filesystem::remove_all(dir);
}

TEST(SimProgramTest, CommandLineErrorsAreReported)
{
    struct Case
    {
        std::vector<std::string> arArgs;
        int nExit;
    };
    auto dir =
        std::filesystem::temp_directory_path() / ("quarvex-sim-bad-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string strBad = (dir / "bad.state").string();
    std::ofstream(strBad) << "garbage\n";
    for (const Case& c : {Case{{"--help"}, 0}, Case{{"--baud"}, 2}, Case{{"--version", "1"}, 2},
                          Case{{"--corrupt-crc", "9"}, 2}, Case{{"--frobnicate"}, 2},
                          Case{{"--state", strBad}, 1}}) {
        SimProcess sim;
        ASSERT_TRUE(sim.Start(c.arArgs));
        EXPECT_EQ(sim.WaitExit(), c.nExit) << c.arArgs[0];
    }
    std::filesystem::remove_all(dir);
}

} // namespace
