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

// An exception reply answers the request in flight when it comes from its address and carries
// its function with the exception flag: acknowledge (5) and busy (6) let the attempt time out
// and be sent again, any other code refuses the request at once. An exception to another
// function, from another address or with more than a code answers nothing.
struct ExceptionCase
{
    const char* m_szName;
    std::vector<std::uint8_t> m_reply;
    RequestState m_state;       // after the reply and one more millisecond
    std::uint8_t m_byCode;      // ExceptionCode() then
    std::uint32_t m_dwResentAt; // 0: not sent again within two seconds
};

class ExceptionTable : public ModbusRequestTest, public ::testing::WithParamInterface<ExceptionCase>
{
};

TEST_P(ExceptionTable, RefusesResendsOrIgnores)
{
    const ExceptionCase& c = GetParam();
    CModbusRequest request(m_master);
    SendWrite(request); // at 1000
    m_pLine->Arrive(modbus::EncodeFrame(c.m_reply));
    EXPECT_TRUE(Tick(request, 1).empty());
    EXPECT_EQ(request.State(), c.m_state);
    EXPECT_EQ(request.ExceptionCode(), c.m_byCode);
    const std::vector<std::uint32_t> sends = Tick(request, 2000);
    if (c.m_dwResentAt == 0) {
        EXPECT_TRUE(sends.empty()) << "a refused request is not sent again";
        EXPECT_EQ(request.State(), RequestState::refused);
    } else {
        ASSERT_FALSE(sends.empty());
        EXPECT_EQ(sends.front(), c.m_dwResentAt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ExceptionTable,
    ::testing::Values(
        ExceptionCase{"IllegalDataAddress", {1, 0x90, 2}, RequestState::refused, 2, 0},
        ExceptionCase{"ServerDeviceFailure", {1, 0x90, 4}, RequestState::refused, 4, 0},
        ExceptionCase{"Acknowledge", {1, 0x90, 5}, RequestState::waiting, 0, 2001},
        ExceptionCase{"Busy", {1, 0x90, 6}, RequestState::waiting, 0, 2001},
        ExceptionCase{"ToAnotherFunction", {1, 0x83, 2}, RequestState::waiting, 0, 2001},
        ExceptionCase{"FromAnotherAddress", {2, 0x90, 2}, RequestState::waiting, 0, 2001},
        ExceptionCase{"LongerThanACode", {1, 0x90, 2, 0}, RequestState::waiting, 0, 2001}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(ModbusRequestTest, ARefusedRequestSentAgainWaitsAfresh)
{
    CModbusRequest request(m_master);
    SendWrite(request);
    m_pLine->Arrive(modbus::EncodeFrame(std::vector<std::uint8_t>{1, 0x90, 3}));
    Tick(request, 1);
    ASSERT_EQ(request.State(), RequestState::refused);
    SendWrite(request);
    EXPECT_EQ(request.State(), RequestState::waiting);
    EXPECT_EQ(request.ExceptionCode(), 0);
    m_pLine->Arrive(kWriteReply);
    Tick(request, 1);
    EXPECT_EQ(request.State(), RequestState::answered);
}

} // namespace
