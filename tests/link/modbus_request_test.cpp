// The transaction in flight on a virtual clock: when it is resent, when it gives up, which
// reply it takes, and that the reply stays with its owner whatever the master parses later.
#include "link/memory_transport.h"
#include "link/modbus_codec.h"
#include "link/modbus_master.h"
#include "link/modbus_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const std::string kWriteReply = ":01100F050001DA\r\n";
const std::string kWriteRequest = ":01100F050001020001D7\r\n";

class ModbusRequestTest : public ::testing::Test
{
protected:
    ModbusRequestTest()
        : m_pLine(std::make_shared<MemoryLine>()),
          m_master(std::make_unique<CMemoryTransport>(m_pLine))
    {
        m_master.SetClock([this] { return m_dwNow; });
        EXPECT_TRUE(m_master.OpenAt(PortId::FromIndex(0), 115200));
    }

    // 1 ms ticks, each a poll and a check, until the request has ended or nTicks passed; the
    // virtual times at which a frame was written.
    std::vector<std::uint32_t> Tick(CModbusRequest& request, int nTicks)
    {
        std::vector<std::uint32_t> sends;
        for (int i = 0; i < nTicks; ++i) {
            ++m_dwNow;
            const std::size_t nWritten = m_pLine->m_strWritten.size();
            m_master.Poll();
            const RequestState state = request.Check();
            if (m_pLine->m_strWritten.size() != nWritten)
                sends.push_back(m_dwNow);
            if (state == RequestState::answered || state == RequestState::failed)
                break;
        }
        return sends;
    }

    void SendWrite(CModbusRequest& request)
    {
        ASSERT_TRUE(request.Write(1, 0x0F05, std::vector<std::uint16_t>{1}));
    }

    std::shared_ptr<MemoryLine> m_pLine;
    CModBusMaster m_master;
    std::uint32_t m_dwNow = 1000;
};

TEST_F(ModbusRequestTest, ResentOnceAnAttemptHasWaitedMoreThanASecondAndGivesUpAfterTheFifth)
{
    CModbusRequest request(m_master);
    SendWrite(request); // at 1000
    const std::vector<std::uint32_t> resends = Tick(request, 10000);
    // A check at 1001 ms of waiting resends; so does each later attempt.
    EXPECT_EQ(resends, (std::vector<std::uint32_t>{2001, 3002, 4003, 5004}));
    EXPECT_EQ(request.State(), RequestState::failed);
    EXPECT_EQ(m_dwNow, 6005u) << "the fifth attempt's time-out ends the transaction";
    EXPECT_EQ(request.Attempts(), 5);
    std::string strFiveSends;
    for (int i = 0; i < 5; ++i)
        strFiveSends += kWriteRequest;
    EXPECT_EQ(m_pLine->m_strWritten, strFiveSends) << "every attempt is the same frame";

    // A reply after the end is nobody's.
    m_pLine->Arrive(kWriteReply);
    m_master.Poll();
    EXPECT_EQ(request.Check(), RequestState::failed);
}

TEST_F(ModbusRequestTest, WithoutALimitKeepsAskingAndTheReplyToAnyAttemptCounts)
{
    CModbusRequest request(m_master, CModbusRequest::kNoAttemptLimit);
    SendWrite(request);
    EXPECT_EQ(Tick(request, 9500).size(), 9u);
    EXPECT_EQ(request.State(), RequestState::waiting);
    m_pLine->Arrive(kWriteReply);
    Tick(request, 1);
    EXPECT_EQ(request.State(), RequestState::answered);
    EXPECT_EQ(request.Attempts(), 10);
}

TEST_F(ModbusRequestTest, WaitIsCountedApartFromArrival)
{
    CModbusRequest request(m_master);
    SendWrite(request);
    // A check on the very tick of the request waits 0 ms, and that is still a wait.
    EXPECT_EQ(request.Check(), RequestState::waiting);
    EXPECT_EQ(request.Waited(), 0u);
    m_dwNow += 400;
    request.Check();
    EXPECT_EQ(request.Waited(), 400u);
    // A tick counter that wraps adds nothing for that call, then counts on.
    m_dwNow = 5;
    request.Check();
    EXPECT_EQ(request.Waited(), 400u);
    m_dwNow = 25;
    request.Check();
    EXPECT_EQ(request.Waited(), 420u);
    // Sending again starts the wait afresh.
    SendWrite(request);
    m_dwNow += 30;
    request.Check();
    EXPECT_EQ(request.Waited(), 30u);
}

TEST_F(ModbusRequestTest, ReplySurvivesLaterPollsUntilItsOwnerLooks)
{
    CModbusRequest request(m_master);
    request.Read(1, 0x0000, 8);
    std::vector<std::uint8_t> reply = {1, 3, 16};
    for (int i = 0; i < 8; ++i)
        reply.insert(reply.end(), {0, static_cast<std::uint8_t>(i == 7 ? 0x05 : 0)});
    reply[reply.size() - 2] = 0x01; // register 7: 0x0105
    m_pLine->Arrive(modbus::EncodeFrame(reply) + ":01100F050001DA\r\n" + ":0110\r\n");
    for (int i = 0; i < 5; ++i)
        m_master.Poll(); // the owner looks at none of these polls
    EXPECT_EQ(m_master.GoodFrames(), 2);
    EXPECT_EQ(m_master.BadFrames(), 1);
    EXPECT_EQ(request.Check(), RequestState::answered);
    EXPECT_EQ(request.Register(7), 0x0105);
    EXPECT_EQ(request.ReplyData().size(), 17u);
}

TEST_F(ModbusRequestTest, EachReplyGoesToTheOldestRequestItAnswers)
{
    CModbusRequest first(m_master);
    CModbusRequest second(m_master);
    CModbusRequest read(m_master);
    SendWrite(first);
    SendWrite(second);
    read.Read(1, 0x0F00, 6);
    m_pLine->Arrive(kWriteReply);
    m_master.Poll();
    EXPECT_EQ(first.Check(), RequestState::answered);
    EXPECT_EQ(second.Check(), RequestState::waiting);
    EXPECT_EQ(read.Check(), RequestState::waiting) << "a write reply answers no read";
    m_pLine->Arrive(kWriteReply);
    m_master.Poll();
    EXPECT_EQ(second.Check(), RequestState::answered);
}

TEST_F(ModbusRequestTest, AbandonedOrDestroyedRequestsTakeNoLateReply)
{
    CModbusRequest request(m_master);
    SendWrite(request);
    request.Abandon();
    {
        CModbusRequest gone(m_master);
        SendWrite(gone);
    }
    m_pLine->Arrive(kWriteReply);
    m_master.Poll();
    EXPECT_TRUE(m_master.FrameValid());
    EXPECT_EQ(request.Check(), RequestState::idle);

    // A new transaction no longer takes the reply to the one before it.
    SendWrite(request);
    request.Read(1, 0x0F00, 6);
    m_pLine->Arrive(kWriteReply);
    m_master.Poll();
    EXPECT_EQ(request.Check(), RequestState::waiting);
}

} // namespace
