// A serial port refused for its permissions names the group to join, the command that joins it
// and the package's udev rule; a port refused for another reason gets no such advice.
#include "link/port_access.h"
#include "link/serial_transport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The slave side of a fresh pseudo-terminal; the master stays open while the test runs.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_nMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_nMaster >= 0 && grantpt(m_nMaster) == 0 && unlockpt(m_nMaster) == 0)
            m_strSlave = ptsname(m_nMaster);
    }
    ~PseudoTerminal()
    {
        if (m_nMaster >= 0)
            close(m_nMaster);
    }
    const std::string& SlavePath() const { return m_strSlave; }

private:
    int m_nMaster = -1;
    std::string m_strSlave;
};

// Root reads and writes any file whatever its mode. Capabilities belong to a thread, so the
// calling thread gives up the two that override file permissions; the open then meets the
// mode bits as any user's open does, and the test proves the same thing as root as without.
bool DropFilePermissionOverride(std::string& strError)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        strError = "capget failed";
        return false;
    }
    for (int nCap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[nCap / 32].effective &= ~(1u << (nCap % 32));
    if (syscall(SYS_capset, &header, data) != 0) {
        strError = "capset failed";
        return false;
    }
    return true;
}

// Opens the port on a thread of its own that cannot override file permissions.
std::string OpenErrorWithoutOverride(const std::string& strPath, bool& bOpened)
{
    std::string strText;
    std::thread opener([&] {
        if (!DropFilePermissionOverride(strText))
            return;
        CSerialTransport transport;
        bOpened = transport.Open(PortId::FromName(strPath), 115200);
        strText = transport.ErrorText();
    });
    opener.join();
    return strText;
}

TEST(SerialAccess, APortRefusedForItsPermissionsSaysHowToGetAccess)
{
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.SlavePath().empty());
    ASSERT_EQ(chmod(terminal.SlavePath().c_str(), 0), 0) << std::strerror(errno);

    bool bOpened = true;
    const std::string strText = OpenErrorWithoutOverride(terminal.SlavePath(), bOpened);
    EXPECT_FALSE(bOpened);
    const std::string strGroup = PortGroup(terminal.SlavePath());
    EXPECT_EQ(strText, "Permission denied. " + PortAccessHint(strGroup));
}

TEST(SerialAccess, APortHeldByAnotherProgramGetsNoAccessHint)
{
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.SlavePath().empty());
    CSerialTransport holder;
    ASSERT_TRUE(holder.Open(PortId::FromName(terminal.SlavePath()), 115200)) << holder.ErrorText();

    CSerialTransport second;
    EXPECT_FALSE(second.Open(PortId::FromName(terminal.SlavePath()), 115200));
    EXPECT_FALSE(second.ErrorText().empty());
    EXPECT_EQ(second.ErrorText().find("usermod"), std::string::npos) << second.ErrorText();
}

// This test program's name as the system shows it (what a refusal names as the holder).
std::string OwnProgramName()
{
    std::ifstream comm("/proc/self/comm");
    std::string strName;
    std::getline(comm, strName);
    return strName;
}

// A folder of its own for symbolic links to the port, removed at the end.
class LinkFolder
{
public:
    LinkFolder()
    {
        char szTemplate[] = "/tmp/quarvex-port-lock-XXXXXX";
        if (mkdtemp(szTemplate) != nullptr)
            m_path = szTemplate;
    }
    ~LinkFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string Link(const std::string& strName, const std::string& strTarget) const
    {
        const std::filesystem::path link = m_path / strName;
        std::filesystem::create_symlink(strTarget, link);
        return link.string();
    }

private:
    std::filesystem::path m_path;
};

TEST(SerialAccess, OneOwnerWhateverNameReachesThePort)
{
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.SlavePath().empty());
    LinkFolder folder;
    const std::string strAlias = folder.Link("quarvex0", terminal.SlavePath());
    const std::string strAliasOfAlias = folder.Link("generator", strAlias);
    const std::string strHolder = OwnProgramName() + " (process " + std::to_string(getpid()) + ")";
    const struct
    {
        std::string strFirst;
        std::string strSecond;
    } cases[] = {
        {terminal.SlavePath(), terminal.SlavePath()},
        {terminal.SlavePath(), strAlias},
        {strAlias, terminal.SlavePath()},
        {strAlias, strAliasOfAlias},
    };
    for (const auto& c : cases) {
        CSerialTransport first;
        ASSERT_TRUE(first.Open(PortId::FromName(c.strFirst), 115200)) << first.ErrorText();
        CSerialTransport second;
        EXPECT_FALSE(second.Open(PortId::FromName(c.strSecond), 115200)) << c.strSecond;
        EXPECT_TRUE(second.PortInUse()) << c.strSecond;
        EXPECT_FALSE(second.IsOpen());
        EXPECT_NE(second.ErrorText().find(PortInUseText(strHolder)), std::string::npos)
            << second.ErrorText();
        EXPECT_EQ(second.ErrorText().find("usermod"), std::string::npos) << second.ErrorText();
        // Free again once the owner lets go.
        first.Close();
        EXPECT_TRUE(second.Open(PortId::FromName(c.strSecond), 115200)) << second.ErrorText();
        EXPECT_FALSE(second.PortInUse());
    }
}

TEST(SerialAccess, APortLockedByAnotherProcessNamesThatProcess)
{
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.SlavePath().empty());
    LinkFolder folder;
    const std::string strAlias = folder.Link("quarvex0", terminal.SlavePath());
    int arPipe[2] = {-1, -1};
    ASSERT_EQ(pipe(arPipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another program that holds the device through its own name, as a second
        // quarvexctl would.
        const int nDescriptor = open(terminal.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        const char chReady = nDescriptor >= 0 && flock(nDescriptor, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(arPipe[1], &chReady, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    char chReady = 0;
    ASSERT_EQ(read(arPipe[0], &chReady, 1), 1);
    ASSERT_EQ(chReady, 'y');

    CSerialTransport transport;
    const bool bOpened = transport.Open(PortId::FromName(strAlias), 115200);
    const std::string strText = transport.ErrorText();
    const bool bInUse = transport.PortInUse();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(arPipe[0]);
    close(arPipe[1]);

    EXPECT_FALSE(bOpened);
    EXPECT_TRUE(bInUse);
    EXPECT_EQ(strText,
              PortInUseText(OwnProgramName() + " (process " + std::to_string(child) + ")"));
    EXPECT_TRUE(transport.Open(PortId::FromName(strAlias), 115200)) << transport.ErrorText();
}

TEST(SerialAccess, InUseTextNamesTheHolderWhenKnown)
{
    EXPECT_EQ(PortInUseText("quarvexctl (process 4242)"),
              "the port is in use by quarvexctl (process 4242)");
    EXPECT_EQ(PortInUseText(""), "the port is in use by another program");
}

TEST(SerialAccess, TheHintNamesTheGroupTheCommandAndTheUdevRule)
{
    EXPECT_EQ(PortAccessHint("dialout"),
              "Serial ports are for members of the group dialout: join it with \"sudo usermod "
              "-aG dialout $USER\", then log out and in again. The quarvex package's udev rule "
              "gives the logged-in user the generator's adapter without that.");
}

TEST(SerialAccess, TheGroupIsTheDeviceFilesUnlessThatIsRootsOrUnknown)
{
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.SlavePath().empty());
    struct stat status = {};
    ASSERT_EQ(stat(terminal.SlavePath().c_str(), &status), 0);
    // A pseudo-terminal belongs to the group tty (or root's, where devpts gives no group).
    EXPECT_EQ(PortGroup(terminal.SlavePath()), status.st_gid == 0 ? "dialout" : "tty");
    EXPECT_EQ(PortGroup("/dev/null"), "dialout"); // root's group
    EXPECT_EQ(PortGroup("/nonexistent/ttyUSB0"), "dialout");
    EXPECT_FALSE(PortAccessDenied("/nonexistent/ttyUSB0"));
    EXPECT_FALSE(PortAccessDenied("/dev/null"));
}

} // namespace
