// The port layer: rates, opening, the ring's own operations, the port's name.
#include "link/comm_port.h"
#include "link/memory_transport.h"

#include <gtest/gtest.h>

namespace {

struct PortFixture : ::testing::Test
{
    std::shared_ptr<MemoryLine> m_pLine = std::make_shared<MemoryLine>();
    CCommPort m_port{std::make_unique<CMemoryTransport>(m_pLine), 16};
    std::vector<std::string> m_arMessages;

    PortFixture()
    {
        m_port.SetMessageHandler([this](const std::string& s) { m_arMessages.push_back(s); });
    }
};

TEST_F(PortFixture, OpenAtOpensAtTheLastRateThenSwitches)
{
    EXPECT_EQ(m_port.BaudRate(), 9600);
    ASSERT_TRUE(m_port.OpenAt(PortId::FromIndex(9), 115200));
    EXPECT_EQ(m_port.PortIndex(), 9);
    EXPECT_EQ(m_pLine->m_arCalls,
              (std::vector<std::string>{"open COM10 9600", "line 115200 rts dtr"}));

    // The rate survives a close: the next port opens at 115200 and needs no change.
    m_pLine->m_arCalls.clear();
    ASSERT_TRUE(m_port.OpenAt(PortId::FromName("/dev/pts/7"), 115200));
    EXPECT_EQ(m_pLine->m_arCalls, (std::vector<std::string>{"close", "open /dev/pts/7 115200"}));
    EXPECT_TRUE(m_port.IsOpen());
    EXPECT_EQ(m_port.PortIndex(), -1) << "a port named by path has no COM index";
    EXPECT_TRUE(m_arMessages.empty());
}

TEST_F(PortFixture, UnsupportedRateIsReportedAndChangesNothing)
{
    ASSERT_TRUE(m_port.Open(PortId::FromIndex(0)));
    m_pLine->m_arCalls.clear();
    for (int nRate : {4800, 0, -9600, 115201}) {
        EXPECT_FALSE(m_port.SetBaudRate(nRate));
        EXPECT_EQ(m_port.BaudRate(), 9600);
    }
    EXPECT_EQ(m_arMessages, std::vector<std::string>(4, "Invalid communications rate"));
    // The current rate touches neither the port nor its lines.
    EXPECT_TRUE(m_port.SetBaudRate(9600));
    EXPECT_TRUE(m_pLine->m_arCalls.empty());
    for (int nRate :
         {300, 600, 1200, 2400, 14400, 19200, 38400, 56000, 57600, 128000, 230400, 256000, 115200})
        EXPECT_TRUE(m_port.SetBaudRate(nRate)) << nRate;
}

TEST_F(PortFixture, FailedOpenLeavesThePortClosed)
{
    m_pLine->m_bRefuseOpen = true;
    EXPECT_FALSE(m_port.OpenAt(PortId::FromIndex(2), 115200));
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_EQ(m_port.PortIndex(), -1);
    EXPECT_EQ(m_port.LastError(), "Refused");
    EXPECT_EQ(m_port.ReadAvailable(), 0);
}

TEST_F(PortFixture, RingIndicesWrapAndNeverLookEmptyWhenFull)
{
    ASSERT_TRUE(m_port.Open(PortId::FromIndex(0)));
    m_pLine->Arrive("0123456789");
    EXPECT_EQ(m_port.ReadAvailable(), 10);
    m_port.RingSkip(8);
    // Room is 16 - 1 - 2 = 13: the 20 bytes arrive in two pieces across the end, 7 stay behind.
    m_pLine->Arrive("abcdefghijklmnopqrst");
    EXPECT_EQ(m_port.ReadAvailable(), 13);
    EXPECT_EQ(m_port.RingWaiting(), 15u);
    EXPECT_EQ(m_port.RingFree(), 0u);
    EXPECT_FALSE(m_port.RingEmpty());
    std::string strOut;
    while (!m_port.RingEmpty())
        strOut += static_cast<char>(m_port.RingTake());
    EXPECT_EQ(strOut, "89abcdefghijklm");
    EXPECT_EQ(m_port.ReadAvailable(), 7);
    EXPECT_EQ(m_port.RingPeek(6), 't');
}

TEST_F(PortFixture, ClearRingKeepsOnlyTheFirstByte)
{
    ASSERT_TRUE(m_port.Open(PortId::FromIndex(0)));
    m_pLine->Arrive("xyz");
    m_port.ReadAvailable();
    m_port.ClearRing(':');
    EXPECT_EQ(m_port.RingWaiting(), 1u);
    EXPECT_EQ(m_port.RingTake(), ':');
    m_port.ClearRing();
    EXPECT_TRUE(m_port.RingEmpty());
}

TEST(PortIdTest, NamesAndIdentity)
{
#ifdef _WIN32
    EXPECT_EQ(PortId::FromIndex(9).DeviceName(), "\\\\.\\COM10");
#else
    EXPECT_EQ(PortId::FromIndex(9).DeviceName(), "/dev/ttyS9");
#endif
    EXPECT_EQ(PortId::FromIndex(9).DisplayName(), "COM10");
    EXPECT_EQ(PortId::FromName("/dev/pts/3").DeviceName(), "/dev/pts/3");
    EXPECT_EQ(PortId::FromIndex(4), PortId::FromIndex(4));
    EXPECT_FALSE(PortId::FromIndex(4) == PortId::FromIndex(5));
    EXPECT_FALSE(PortId::FromIndex(0) == PortId::FromName("COM1"));
    EXPECT_EQ(PortId::FromName("/dev/ttyUSB0"), PortId::FromName("/dev/ttyUSB0"));
    EXPECT_FALSE(PortId().IsValid());
    EXPECT_FALSE(PortId::FromIndex(-3).IsValid());
}

} // namespace
