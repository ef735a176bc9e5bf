// The firmware version read against the virtual generator in-process, on a virtual clock.
#include "device/firmware_version_read.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

namespace {

class FirmwareVersionTest : public ::testing::Test
{
protected:
    FirmwareVersionTest()
    {
        m_master.SetClock([this] { return m_clock.NowMs(); });
        EXPECT_TRUE(m_master.OpenAt(PortId::FromName("sim"), 115200));
    }

    // Ticks of 1 ms, each a poll and a step, until the read has ended or nMaxTicks passed.
    void Tick(CFirmwareVersionRead& read, int nMaxTicks)
    {
        for (int i = 0; i < nMaxTicks && !read.IsRead() && !read.HasFailed(); ++i) {
            m_clock.AdvanceMs(1);
            m_master.Poll();
            read.Step();
        }
    }

    void DropEveryReply()
    {
        FaultPlan plan;
        plan.m_dropReply.m_nEvery = 1;
        m_generator.SetFaults(plan);
    }

    CVirtualClock m_clock;
    CVirtualGenerator m_generator;
    CModBusMaster m_master{std::make_unique<CSimTransport>(m_generator, m_clock)};
};

TEST_F(FirmwareVersionTest, ReadsTheHighByteAsMajorAndTheLowByteAsMinor)
{
    const struct
    {
        std::uint8_t byMajor;
        std::uint8_t byMinor;
        const char* szText;
    } cases[] = {{1, 5, "Firmware version 1.5"}, {2, 10, "Firmware version 2.10"}};
    for (const auto& c : cases) {
        m_generator.WithModel(
            [&](CDeviceModel& model) { model.SetFirmwareVersion(c.byMajor, c.byMinor); });
        CFirmwareVersionRead read(m_master);
        Tick(read, 10);
        ASSERT_TRUE(read.IsRead());
        EXPECT_EQ(read.VersionText(), c.szText);
    }
    EXPECT_EQ(m_generator.DescribeLog(), (std::vector<std::string>{"R 0000 x8", "R 0000 x8"}));
}

TEST_F(FirmwareVersionTest, WithALimitGivesUpAfterFiveAttemptsASecondApart)
{
    DropEveryReply();
    CFirmwareVersionRead read(m_master, 5);
    Tick(read, 20000);
    EXPECT_TRUE(read.HasFailed());
    const std::vector<LoggedRequest> requests = m_generator.RequestLog();
    ASSERT_EQ(requests.size(), 5u);
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_NEAR(static_cast<double>(requests[i].m_nTimeUs - requests[i - 1].m_nTimeUs),
                    1001000.0, 2000.0);
}

TEST_F(FirmwareVersionTest, WithoutALimitKeepsAskingAndSendsNothingWhileClosed)
{
    DropEveryReply();
    CFirmwareVersionRead read(m_master);
    Tick(read, 9500);
    EXPECT_FALSE(read.HasFailed());
    EXPECT_EQ(read.Attempts(), 10);

    m_master.Close();
    CFirmwareVersionRead closed(m_master);
    Tick(closed, 3000);
    EXPECT_EQ(closed.Attempts(), 0);
}

} // namespace
