// The master over the real QSerialPort transport, talking to the virtual generator on a
// pseudo-terminal: what the tick-driven program does, byte for byte on a real port.
#include "link/frame_trace.h"
#include "link/modbus_codec.h"
#include "link/modbus_master.h"
#include "link/modbus_request.h"
#include "link/serial_transport.h"
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <iostream>

namespace {

// Bounds each poll loop and each wait, so a missing reply fails the test instead of hanging it.
constexpr int kDeadlineMs = 5000;

// The virtual generator answers on a pseudo-terminal. The master opens the slave side at 115200
// through the real serial transport.
class SerialLinkTest : public ::testing::Test
{
protected:
    void SetUp() override { OpenLink(CModBusMaster::kDefaultRingSize); }

    // Takes the ring size as a parameter so that SmallRingSerialTest can reopen the link with a
    // 600-byte ring.
    void OpenLink(std::size_t nRingSize)
    {
        std::string strError;
        ASSERT_TRUE(m_server.Open(strError)) << strError;
        ASSERT_TRUE(m_server.Start());
        m_pMaster =
            std::make_unique<CModBusMaster>(std::make_unique<CSerialTransport>(), nRingSize);
        // No resend: each test sends exactly what it means to.
        m_pRequest =
            std::make_unique<CModbusRequest>(*m_pMaster, CModbusRequest::kNoAttemptLimit, 1u << 30);
        // The trace records every frame, for TearDown to print when a test fails.
        m_trace.Attach(*m_pMaster);
        // Keeps the port-lost text, which VanishingPortIsSeenByTheCaller checks.
        m_pMaster->SetPortLostHandler([this](const std::string& strText) { m_strLost = strText; });
        ASSERT_TRUE(m_pMaster->OpenAt(PortId::FromName(m_server.SlavePath()), 115200))
            << m_pMaster->LastError();
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << "frame trace:\n" << m_trace.Format() << "requests:\n";
            for (const std::string& strRequest : m_generator.DescribeLog())
                std::cerr << "  " << strRequest << "\n";
        }
        // The request holds a reference to the master, so it is destroyed first. The server closes
        // last, after nothing reads its port.
        m_pRequest.reset();
        m_pMaster.reset();
        m_server.Close();
    }

    // Polls as the dialog's tick does until the condition holds or the deadline passes.
    bool PollUntil(const std::function<bool()>& fnDone)
    {
        QDeadlineTimer deadline(kDeadlineMs);
        while (!deadline.hasExpired()) {
            m_pMaster->Poll();
            if (fnDone())
                return true;
            // A closed port will bring nothing more, so the loop gives up at once instead of
            // waiting out the deadline.
            if (!m_pMaster->IsOpen())
                return false;
            // A frame may still be waiting in the ring: then look again at once.
            if (m_pMaster->BytesWaiting() == 0)
                m_pMaster->Transport().WaitForBytes(static_cast<int>(deadline.remainingTime()));
        }
        return false;
    }

    CModbusRequest& Request() { return *m_pRequest; }

    bool Answered() { return Request().State() == RequestState::answered; }

    bool ReplyArrives()
    {
        return PollUntil([&] { return Answered(); });
    }

    // Reads the current plan and changes only what the caller sets, so the other faults keep their
    // values.
    void SetFaults(const std::function<void(FaultPlan&)>& fnChange)
    {
        FaultPlan plan = m_generator.Faults();
        fnChange(plan);
        m_generator.SetFaults(plan);
    }

    // Declared before m_server, which takes it by reference. Members are built in declaration
    // order, so the generator exists first.
    CVirtualGenerator m_generator;
    CPtyServer m_server{m_generator};
    std::unique_ptr<CModBusMaster> m_pMaster;
    std::unique_ptr<CModbusRequest> m_pRequest;
    CFrameTrace m_trace;
    std::string m_strLost;
};

TEST_F(SerialLinkTest, GeneratorFramesOverARealPort)
{
    ASSERT_TRUE(Request().Read(1, 0x0F00, 6));
    // A Modbus ASCII frame: address 01, function 03, start 0F00, count 0006. The LRC is the two's
    // complement of the byte sum: 01+03+0F+00+00+06 = 0x19, giving E7.
    EXPECT_EQ(m_pMaster->LastFrame(), ":01030F000006E7\r\n");
    ASSERT_TRUE(ReplyArrives());
    EXPECT_EQ(Request().Register(3), 7);

    ASSERT_TRUE(Request().Write(1, 0x0F05, std::vector<std::uint16_t>{1}));
    // Function 10 writes 0001 register, 02 bytes, value 0001. The sum is 0x29, so the LRC is D7.
    EXPECT_EQ(m_pMaster->LastFrame(), ":01100F050001020001D7\r\n");
    ASSERT_TRUE(ReplyArrives());
    EXPECT_EQ(m_generator.DescribeLog(), (std::vector<std::string>{"R 0F00 x6", "W 0F05=0001"}));
}

TEST_F(SerialLinkTest, PageWriteAndReadBackOf128Registers)
{
    std::vector<std::uint16_t> page(128);
    // Values 0xC000 + 3i, so the last is 0xC000 + 381 = 0xC17D. Every register is distinct, and a
    // misplaced one shows up.
    for (int i = 0; i < 128; ++i)
        page[i] = static_cast<std::uint16_t>(0xC000 + 3 * i);
    for (auto [wRegister, wValue] : {std::pair{0x0F01, 31}, std::pair{0x0F04, 0x1F02}}) {
        Request().Write(1, static_cast<std::uint16_t>(wRegister),
                        std::vector<std::uint16_t>{static_cast<std::uint16_t>(wValue)});
        ASSERT_TRUE(ReplyArrives());
    }
    Request().Write(1, 0x1000, page);
    ASSERT_TRUE(ReplyArrives());
    Request().Read(1, 0x1000, 128);
    ASSERT_TRUE(ReplyArrives());
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(Request().Register(i), page[i]) << i;
}

TEST_F(SerialLinkTest, LowerCaseNoisySplitRepliesArrive)
{
    // Replies come in lower-case hex, after a garbage line, and with their bytes split by 200 µs
    // gaps. None of this may count as a bad frame.
    SetFaults([](FaultPlan& plan) {
        plan.m_bLowerCase = true;
        plan.m_strGarbage = "\x00\xFF junk\r\n";
        plan.m_bSplitBytes = true;
        plan.m_nSplitGapUs = 200;
    });
    Request().Read(1, 0x0000, 8);
    ASSERT_TRUE(ReplyArrives());
    EXPECT_EQ(Request().Register(7), 0x0105);
    EXPECT_EQ(m_pMaster->BadFrames(), 0);
}

TEST_F(SerialLinkTest, WrongLrcIsNeverAReply)
{
    // The fault set {1} spoils the checksum of one reply. The request must not become answered
    // from it, while BadFrames counts it.
    SetFaults([](FaultPlan& plan) { plan.m_badLrc.m_setNumbers = {1}; });
    Request().Read(1, 0x0F00, 6);
    bool bArrived = false;
    ASSERT_TRUE(PollUntil([&] {
        bArrived = bArrived || Answered();
        return m_pMaster->BadFrames() == 1;
    }));
    EXPECT_FALSE(bArrived);
    Request().Read(1, 0x0F00, 6);
    EXPECT_TRUE(ReplyArrives()) << "the resent request is answered";
}

TEST_F(SerialLinkTest, HandMadeRepliesTwoFramesInOneRead)
{
    // A reply from address 5 and a read reply whose byte count is wrong, in one write.
    std::string strOther = modbus::EncodeFrame(std::vector<std::uint8_t>{5, 16, 0x0F, 0x05, 0, 1});
    std::string strBadCount =
        modbus::EncodeFrame(std::vector<std::uint8_t>{1, 3, 10, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5});
    Request().Write(0, 0x0F05, std::vector<std::uint16_t>{1}); // broadcast: no answer
    // Both frames go out in one write, so one read delivers them together.
    m_server.SendRaw(strOther + strBadCount);
    ASSERT_TRUE(m_pMaster->Transport().WaitForBytes(kDeadlineMs));
    ASSERT_TRUE(PollUntil([&] { return m_pMaster->FrameValid(); }));
    // A broadcast accepts a reply from any address, so the address-5 frame answers it.
    EXPECT_TRUE(Answered()) << "address 0 takes any";
    EXPECT_EQ(Request().ReplyAddress(), 5);

    Request().Read(1, 0x0F00, 6);
    ASSERT_TRUE(PollUntil([&] { return m_pMaster->FrameValid(); }));
    EXPECT_EQ(m_pMaster->GoodFrames(), 2) << "the second frame, parsed on the next poll";
    // Six registers need 12 data bytes, and this hand-made frame says 10. It is parsed but does
    // not answer the read.
    EXPECT_FALSE(Answered()) << "byte count 10, not 12";
    EXPECT_TRUE(ReplyArrives()) << "the generator's own reply still comes";
}

TEST_F(SerialLinkTest, VanishingPortIsSeenByTheCaller)
{
    Request().Read(1, 0x0F00, 6);
    ASSERT_TRUE(ReplyArrives());
    // Closing the server's side makes the master see the port vanish. It closes, resets its port
    // index to -1 and calls the lost handler.
    m_server.Close();
    EXPECT_TRUE(PollUntil([&] { return !m_pMaster->IsOpen(); }));
    EXPECT_EQ(m_pMaster->PortIndex(), -1);
    EXPECT_FALSE(m_strLost.empty());
    EXPECT_FALSE(m_pMaster->ReadRegisters(1, 0x0F00, 6)) << "nothing is sent on a closed port";
}

// A host reaches the notification and the wait through the transport interface, never the
// concrete serial transport.
TEST_F(SerialLinkTest, TransportInterfaceTellsOfArrivingBytesAndWaitsForThem)
{
    CCommTransport& transport = m_pMaster->Transport();
    int nNotified = 0;
    transport.SetBytesArrivedHandler([&] {
        ++nNotified;
        // Only this handler polls, so the reply can arrive only through the notification.
        m_pMaster->Poll();
    });
    Request().Read(1, 0x0000, 8);
    // Only the event loop runs here: the handler alone polls the reply in.
    for (QDeadlineTimer deadline(kDeadlineMs); !Answered() && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_TRUE(Answered());
    EXPECT_GE(nNotified, 1);
    EXPECT_EQ(Request().Register(7), 0x0105);

    transport.SetBytesArrivedHandler({});
    // With a zero timeout and nothing pending, the wait returns false at once.
    EXPECT_FALSE(transport.WaitForBytes(0)) << "nothing is waiting";
    Request().Read(1, 0x0F00, 6);
    ASSERT_TRUE(transport.WaitForBytes(kDeadlineMs));
    EXPECT_TRUE(ReplyArrives());
}

TEST_F(SerialLinkTest, EverySupportedRateIsAccepted)
{
    // The list includes non-standard rates such as 14400, 56000, 128000 and 256000. Each must be
    // accepted on the open port.
    for (int nRate : {300, 600, 1200, 2400, 9600, 14400, 19200, 38400, 56000, 57600, 128000, 230400,
                      256000, 115200})
        EXPECT_TRUE(m_pMaster->SetBaudRate(nRate)) << nRate << ": " << m_pMaster->LastError();
}

TEST_F(SerialLinkTest, SecondOpenOfAHeldPortFailsWithAReason)
{
    // The fixture's master already holds the slave. This second master must fail to open it, leave
    // itself closed and give a reason.
    CModBusMaster other(std::make_unique<CSerialTransport>());
    EXPECT_FALSE(other.OpenAt(PortId::FromName(m_server.SlavePath()), 115200));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(other.LastError().empty());
}

class SmallRingSerialTest : public SerialLinkTest
{
protected:
    // A ring of 600 bytes, which is smaller than two 523-character page replies.
    void SetUp() override { OpenLink(600); }
};

TEST_F(SmallRingSerialTest, RepliesAcrossTheRingsEndArriveWhole)
{
    // 600 bytes of ring, 523-character page replies: every other one crosses the end.
    SetFaults([](FaultPlan& plan) { plan.m_bSplitBytes = true, plan.m_nSplitGapUs = 20; });
    Request().Write(1, 0x0F04, std::vector<std::uint16_t>{0x1F00});
    ASSERT_TRUE(ReplyArrives());
    // Five rounds of page replies wrap the ring several times. Each must still arrive whole, with
    // no bad frames.
    for (int nRound = 0; nRound < 5; ++nRound) {
        Request().Read(1, 0x1000, 128);
        ASSERT_TRUE(ReplyArrives()) << nRound;
        EXPECT_EQ(Request().Register(127), 0xFFFF);
    }
    EXPECT_EQ(m_pMaster->BadFrames(), 0);
}

} // namespace
