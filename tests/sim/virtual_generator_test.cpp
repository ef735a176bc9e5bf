// The virtual generator behind a real master, in-process on a virtual clock: every fault hook
// seen from the master's side, the request log, and the wire time of a paced line.
#include "link/frame_trace.h"
#include "link/modbus_master.h"
#include "link/modbus_request.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

class GeneratorLinkTest : public ::testing::Test
{
protected:
    GeneratorLinkTest()
    {
        auto pTransport = std::make_unique<CSimTransport>(m_generator, m_clock);
        m_pTransport = pTransport.get();
        m_pMaster = std::make_unique<CModBusMaster>(std::move(pTransport));
        m_pMaster->SetClock([this] { return m_clock.NowMs(); });
        m_trace.Attach(*m_pMaster);
        EXPECT_TRUE(m_pMaster->OpenAt(PortId::FromName("sim"), 115200));
        // No resend: each test sends exactly what it means to.
        m_pRequest =
            std::make_unique<CModbusRequest>(*m_pMaster, CModbusRequest::kNoAttemptLimit, 1u << 30);
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "frame trace:\n" << m_trace.Format();
    }

    // Ticks of 1 ms until the reply has arrived; the ticks it took, or -1 after nMaxTicks.
    int TicksUntilReply(int nMaxTicks = 2000)
    {
        for (int nTick = 1; nTick <= nMaxTicks; ++nTick) {
            m_clock.AdvanceMs(1);
            m_pMaster->Poll();
            if (m_pRequest->Check() == RequestState::answered)
                return nTick;
        }
        return -1;
    }

    int WriteOne(std::uint16_t wRegister, std::uint16_t wValue)
    {
        m_pRequest->Write(1, wRegister, std::vector<std::uint16_t>{wValue});
        return TicksUntilReply();
    }

    void SetFaults(const std::function<void(FaultPlan&)>& fnChange)
    {
        FaultPlan plan = m_generator.Faults();
        fnChange(plan);
        m_generator.SetFaults(plan);
    }

    CVirtualClock m_clock;
    CVirtualGenerator m_generator;
    CSimTransport* m_pTransport = nullptr;
    std::unique_ptr<CModBusMaster> m_pMaster;
    std::unique_ptr<CModbusRequest> m_pRequest;
    CFrameTrace m_trace;
};

TEST_F(GeneratorLinkTest, AnswersOnTheNextTickAndLogsInOrder)
{
    EXPECT_EQ(WriteOne(0x0F05, 1), 1);
    m_pRequest->Read(1, 0x0000, 8);
    ASSERT_EQ(TicksUntilReply(), 1);
    EXPECT_EQ(m_pRequest->Register(7), 0x0105);
    EXPECT_EQ(m_generator.DescribeLog(), (std::vector<std::string>{"W 0F05=0001", "R 0000 x8"}));
    EXPECT_EQ(m_generator.RequestLog()[1].m_nNumber, 2);
}

TEST_F(GeneratorLinkTest, DroppedRepliesAreCarriedOutButNeverArrive)
{
    SetFaults([](FaultPlan& plan) { plan.m_dropReply.m_setNumbers = {2}; });
    EXPECT_EQ(WriteOne(0x0F03, 1), 1);
    EXPECT_EQ(WriteOne(0x0F03, 4), -1);
    EXPECT_EQ(m_generator.WithModel([](CDeviceModel& m) { return m.Register(0x0F03); }), 4);
    EXPECT_EQ(WriteOne(0x0F03, 4), 1);

    SetFaults([](FaultPlan& plan) { plan.m_dropReply = RequestSelector{{}, 2}; });
    int nAnswered = 0;
    for (int i = 0; i < 6; ++i) // requests 4 ... 9: 4, 6 and 8 are dropped
        nAnswered += WriteOne(0x0F05, 1) > 0 ? 1 : 0;
    EXPECT_EQ(nAnswered, 3);
}

TEST_F(GeneratorLinkTest, BadLrcAndExceptionRepliesAreNoReply)
{
    SetFaults([](FaultPlan& plan) {
        plan.m_badLrc.m_setNumbers = {1};
        plan.m_exception.m_setNumbers = {2};
    });
    EXPECT_EQ(WriteOne(0x0F03, 2), -1);
    EXPECT_EQ(m_pMaster->BadFrames(), 1);
    EXPECT_EQ(WriteOne(0x0F03, 5), -1);
    EXPECT_EQ(m_pMaster->GoodFrames(), 1) << "the exception reply is a well-formed frame";
    EXPECT_NE(m_trace.Format().find("< :019004"), std::string::npos)
        << "function 0x90, exception code 4";
    EXPECT_EQ(m_generator.WithModel([](CDeviceModel& m) { return m.Register(0x0F03); }), 2)
        << "a refused request changes nothing";
}

TEST_F(GeneratorLinkTest, DelayedSplitNoisyLowerCaseRepliesStillArrive)
{
    SetFaults([](FaultPlan& plan) {
        plan.m_nDelayMs = 250;
        plan.m_bSplitBytes = true;
        plan.m_nSplitGapUs = 1000; // one byte a tick
        plan.m_strGarbage = "\r\n#\x01\n";
        plan.m_bLowerCase = true;
    });
    m_pRequest->Read(1, 0x0F00, 6);
    // 250 ms, then 5 bytes of garbage and 35 of frame, one per millisecond.
    EXPECT_EQ(TicksUntilReply(), 250 + 5 + 35 - 1);
    EXPECT_EQ(m_pRequest->Register(0), 0x1E00);
    EXPECT_EQ(m_pMaster->BadFrames(), 0);
    EXPECT_NE(m_trace.Format().find("< :01030c1e00"), std::string::npos);
}

TEST_F(GeneratorLinkTest, CorruptedCrcWordReadsWrongOnlyTheGivenNumberOfTimes)
{
    m_generator.WithModel([](CDeviceModel& model) {
        PageWords words{};
        words.fill(0x0101);
        model.SetPage(0x1F08, words);
        return 0;
    });
    SetFaults([](FaultPlan& plan) {
        plan.m_nCorruptCrcArea = 31;
        plan.m_nCorruptCrcReads = 2;
    });
    ASSERT_EQ(WriteOne(0x0F04, 0x1F08), 1);
    std::vector<std::uint16_t> arCrcWord;
    for (int nRead = 0; nRead < 3; ++nRead) {
        m_pRequest->Read(1, 0x1000, 128);
        ASSERT_GT(TicksUntilReply(), 0);
        arCrcWord.push_back(m_pRequest->Register(8));
        EXPECT_EQ(m_pRequest->Register(7), 0x0101) << "only the CRC word changes";
    }
    EXPECT_EQ(arCrcWord, (std::vector<std::uint16_t>{0x0100, 0x0100, 0x0101}));
}

TEST_F(GeneratorLinkTest, PacedLineTakesTheWireTimeBothWays)
{
    SetFaults([](FaultPlan& plan) { plan.m_nBaudRate = 115200; });
    ASSERT_EQ(WriteOne(0x0F04, 0x1F00), 4) << "23 characters out, 17 back: 3.5 ms";
    // A page read: 17 characters out and 523 back, 86.8 us each (10 bits at 115200): 46.9 ms.
    std::uint64_t nSentUs = m_clock.NowUs();
    m_pRequest->Read(1, 0x1000, 128);
    ASSERT_GT(TicksUntilReply(), 0);
    std::uint64_t nTookUs = m_clock.NowUs() - nSentUs;
    EXPECT_GE(nTookUs, 46875u);
    EXPECT_LT(nTookUs, 46875u + 1000) << "polled once a millisecond";
}

TEST_F(GeneratorLinkTest, VanishedTransportClosesThePort)
{
    bool bLost = false;
    m_pMaster->SetPortLostHandler([&](const std::string&) { bLost = true; });
    m_pTransport->Vanish();
    m_pMaster->Poll();
    EXPECT_TRUE(bLost);
    EXPECT_FALSE(m_pMaster->IsOpen());
}

} // namespace
