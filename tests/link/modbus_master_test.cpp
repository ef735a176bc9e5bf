// The master against a byte-exact memory line: frames built, replies parsed and handed to the
// transaction that waits for them, the receive ring at its edges.
#include "link/frame_trace.h"
#include "link/memory_transport.h"
#include "link/modbus_codec.h"
#include "link/modbus_master.h"
#include "link/modbus_request.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

namespace {

class ModBusMasterTest : public ::testing::Test
{
protected:
    explicit ModBusMasterTest(std::size_t nRingSize = CModBusMaster::kDefaultRingSize)
        : m_pLine(std::make_shared<MemoryLine>()),
          m_master(std::make_unique<CMemoryTransport>(m_pLine), nRingSize)
    {
        m_master.SetClock([this] { return m_dwNow; });
        m_trace.Attach(m_master);
        EXPECT_TRUE(m_master.OpenAt(PortId::FromIndex(0), 115200));
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "frame trace:\n" << m_trace.Format();
    }

    // Sends the request a reply in the tests answers: write 1 register at 0x0F05.
    void SendWrite() { ASSERT_TRUE(m_request.Write(1, 0x0F05, std::vector<std::uint16_t>{1})); }

    // One tick: true when the request has its reply.
    bool PollAndCheck()
    {
        m_master.Poll();
        return m_request.Check() == RequestState::answered;
    }

    // The poll of one tick handed a reply to the request; the request then waits again for
    // the next one.
    bool PollAndCheckWrite()
    {
        const bool bAnswered = PollAndCheck();
        if (bAnswered)
            SendWrite();
        return bAnswered;
    }

    std::shared_ptr<MemoryLine> m_pLine;
    CModBusMaster m_master;
    CFrameTrace m_trace;
    std::uint32_t m_dwNow = 1000;
    CModbusRequest m_request{m_master, CModbusRequest::kNoAttemptLimit, 1u << 30};
};

const std::string kWriteReply = ":01100F050001DA\r\n";

std::vector<std::uint8_t> ReadReplyBytes(std::uint8_t byAddress, int nRegisters)
{
    std::vector<std::uint8_t> bytes = {byAddress, 3, static_cast<std::uint8_t>(2 * nRegisters)};
    for (int i = 0; i < nRegisters; ++i)
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), 0xA5}); // register i: 0xiiA5
    return bytes;
}

std::string ReadReply(std::uint8_t byAddress, int nRegisters)
{
    return modbus::EncodeFrame(ReadReplyBytes(byAddress, nRegisters));
}

TEST_F(ModBusMasterTest, BuildsTheGeneratorsFramesExactly)
{
    m_master.ReadRegisters(1, 0x0F00, 6);
    EXPECT_EQ(m_pLine->m_strWritten, ":01030F000006E7\r\n");

    m_pLine->m_strWritten.clear();
    SendWrite();
    EXPECT_EQ(m_pLine->m_strWritten, ":01100F050001020001D7\r\n");
    m_pLine->Arrive(kWriteReply);
    EXPECT_TRUE(PollAndCheck());
    EXPECT_EQ(m_master.GoodFrames(), 1);
}

TEST_F(ModBusMasterTest, WriteOf128RegistersCarriesByteCountZero)
{
    std::vector<std::uint16_t> page(128, 0xABCD);
    m_master.WriteRegisters(1, 0x1000, page);
    const std::string& strFrame = m_pLine->m_strWritten;
    ASSERT_EQ(strFrame.size(), 2u * (7 + 256) + 5);
    EXPECT_EQ(strFrame.substr(0, 15), ":01101000008000");
    EXPECT_EQ(strFrame.substr(15, 8), "ABCDABCD");
    EXPECT_EQ(modbus::DecodeFrame(strFrame).value().size(), 7u + 256);

    std::vector<std::uint16_t> tooMany(CModBusMaster::kMaxWriteRegisters + 1, 0);
    m_pLine->m_strWritten.clear();
    EXPECT_FALSE(m_master.WriteRegisters(1, 0x1000, tooMany));
    EXPECT_TRUE(m_pLine->m_strWritten.empty());
}

struct ParseCase
{
    const char* szName;
    std::string strArriving;
    bool bArrives;
    int nGood;
    int nBad;
};

class ParseTable : public ModBusMasterTest, public ::testing::WithParamInterface<ParseCase>
{
};

TEST_P(ParseTable, OneWriteReply)
{
    const ParseCase& c = GetParam();
    SendWrite();
    m_pLine->Arrive(c.strArriving);
    bool bArrived = false;
    for (int nTick = 0; nTick < 4 && !bArrived; ++nTick)
        bArrived = PollAndCheck();
    EXPECT_EQ(bArrived, c.bArrives);
    EXPECT_EQ(m_master.GoodFrames(), c.nGood);
    EXPECT_EQ(m_master.BadFrames(), c.nBad);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ParseTable,
    ::testing::Values(
        ParseCase{"Plain", kWriteReply, true, 1, 0},
        ParseCase{"LowerCase", ":01100f050001da\r\n", true, 1, 0},
        ParseCase{"GarbageBeforeColon", "\x00\xFFnoise\r\n" + kWriteReply, true, 1, 0},
        ParseCase{"WrongLrc", ":01100F050001DB\r\n", false, 0, 1},
        ParseCase{"NoCarriageReturn", ":01100F050001DA\n", true, 1, 0},
        ParseCase{"NotWholeYet", ":01100F050001DA\r", false, 0, 0},
        // A character that is no hex digit refuses the frame, even where reading it as 0
        // would give the right LRC.
        ParseCase{"NotAHexDigit", ":01100F05G001DA\r\n", false, 0, 1},
        ParseCase{"EmptyFrame", ":\r\n", false, 0, 1},
        ParseCase{"AddressOnly", ":01\r\n", false, 0, 1},
        // A ':' always starts a frame: the cut-off one before it is bad, the reply still counts.
        ParseCase{"CutOffFrameBeforeReply", ":0110F\x00" + kWriteReply, true, 1, 1},
        // Function 0x55 follows the common sum rule.
        ParseCase{"Function55", modbus::EncodeFrame(std::vector<std::uint8_t>{1, 0x55, 7}), false,
                  1, 0},
        ParseCase{"ExceptionReply", modbus::EncodeFrame(std::vector<std::uint8_t>{1, 0x90, 2}),
                  false, 1, 0},
        ParseCase{"OtherAddress", ":02100F050001D9\r\n", false, 1, 0},
        ParseCase{"OtherRegister", ":01100F060001D9\r\n", false, 1, 0},
        ParseCase{"TooLongForTheParser",
                  ":0110" + std::string(2 * CModBusMaster::kMaxDataBytes + 10, '0') + "\r\n" +
                      kWriteReply,
                  true, 1, 1}),
    [](const auto& info) { return std::string(info.param.szName); });

TEST_F(ModBusMasterTest, TwoFramesInOneReadAreParsedOnTwoPolls)
{
    m_request.Read(1, 0x0F00, 6);
    m_pLine->Arrive(ReadReply(1, 6) + ReadReply(1, 6));
    EXPECT_TRUE(PollAndCheck());
    EXPECT_EQ(m_master.GoodFrames(), 1);
    m_request.Read(1, 0x0F00, 6);
    EXPECT_TRUE(PollAndCheck());
    EXPECT_EQ(m_master.GoodFrames(), 2);
    m_request.Read(1, 0x0F00, 6);
    EXPECT_FALSE(PollAndCheck());
}

// Which reply a request takes: its address (0 takes any), its function, the count it asked
// for (a read does not echo its start), and data that holds every register the count promises.
struct ReadMatchCase
{
    const char* szName;
    std::uint8_t byAddress;
    std::uint16_t wCount;
    std::vector<std::uint8_t> reply;
    bool bTaken;
};

class ReadMatchTable : public ModBusMasterTest, public ::testing::WithParamInterface<ReadMatchCase>
{
};

TEST_P(ReadMatchTable, TakesOnlyItsOwnReply)
{
    const ReadMatchCase& c = GetParam();
    m_request.Read(c.byAddress, 0x0F00, c.wCount);
    m_pLine->Arrive(modbus::EncodeFrame(c.reply));
    EXPECT_EQ(PollAndCheck(), c.bTaken);
    EXPECT_TRUE(m_master.FrameValid()) << "the LRC is right in every case";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReadMatchTable,
    ::testing::Values(ReadMatchCase{"SameAddress", 7, 6, ReadReplyBytes(7, 6), true},
                      ReadMatchCase{"OtherAddress", 1, 6, ReadReplyBytes(7, 6), false},
                      ReadMatchCase{"AddressZeroTakesAny", 0, 6, ReadReplyBytes(7, 6), true},
                      ReadMatchCase{"OtherCount", 7, 5, ReadReplyBytes(7, 6), false},
                      ReadMatchCase{"WriteFunction", 7, 6, {7, 16, 0x0F, 0, 0, 6}, false},
                      // Byte count 12, but only two registers follow.
                      ReadMatchCase{
                          "ShorterThanItsByteCount", 1, 6, {1, 3, 12, 0, 1, 0, 2}, false}),
    [](const auto& info) { return std::string(info.param.szName); });

TEST_F(ModBusMasterTest, RegistersOfTheReplyAreTheRequests)
{
    m_request.Read(7, 0x1234, 6);
    m_pLine->Arrive(ReadReply(7, 6));
    ASSERT_TRUE(PollAndCheck());
    EXPECT_EQ(m_request.Register(3), 0x03A5);
    EXPECT_EQ(m_request.Register(6), 0xFFFF) << "beyond the reply";
    EXPECT_EQ(m_request.Register(-1), 0xFFFF);
    EXPECT_EQ(m_request.ReplyAddress(), 7);
}

TEST_F(ModBusMasterTest, ReadOf128RegistersAcceptsByteCountZero)
{
    m_request.Read(1, 0x1000, 128);
    std::string strReply = ReadReply(1, 128);
    EXPECT_EQ(strReply.substr(0, 7), ":010300");
    m_pLine->Arrive(strReply);
    EXPECT_TRUE(PollAndCheck());
    EXPECT_EQ(m_request.Register(127), 0x7FA5);
}

TEST_F(ModBusMasterTest, LoneColonAfterAFrameIsKeptForTheNextFrame)
{
    SendWrite();
    m_pLine->Arrive(kWriteReply + ":");
    EXPECT_TRUE(PollAndCheckWrite());
    EXPECT_EQ(m_master.BytesWaiting(), 1u);
    m_pLine->Arrive(kWriteReply.substr(1));
    EXPECT_TRUE(PollAndCheckWrite());
    EXPECT_EQ(m_master.BadFrames(), 0);
}

// A port that streams other data (a GPS receiver, a modem): bytes that hold no ':' can never
// start a frame and go at once, so the ring never fills with them and no poll scans them
// twice; only a frame begun by the last ':' waits for the rest of its characters.
TEST_F(ModBusMasterTest, BytesThatCannotStartAFrameAreDroppedAtOnce)
{
    SendWrite();
    m_pLine->Arrive(std::string(5000, 'G') + "\r\n$GPGGA,1\r\n");
    EXPECT_FALSE(PollAndCheckWrite());
    EXPECT_EQ(m_master.BytesWaiting(), 0u);

    m_pLine->Arrive("$GPGGA,2\r\n" + kWriteReply.substr(0, 9));
    EXPECT_FALSE(PollAndCheckWrite());
    EXPECT_EQ(m_master.BytesWaiting(), 9u);
    m_pLine->Arrive(kWriteReply.substr(9));
    EXPECT_TRUE(PollAndCheckWrite());
    EXPECT_EQ(m_master.BadFrames(), 0);

    // A frame that a later ':' cut short is a bad frame; the later one waits.
    m_pLine->Arrive(":0110F" + std::string(300, 'x') + kWriteReply.substr(0, 5));
    EXPECT_FALSE(PollAndCheckWrite());
    EXPECT_EQ(m_master.BytesWaiting(), 5u);
    EXPECT_EQ(m_master.BadFrames(), 1);
    m_pLine->Arrive(kWriteReply.substr(5));
    EXPECT_TRUE(PollAndCheckWrite());
    EXPECT_EQ(m_master.GoodFrames(), 2);
}

TEST_F(ModBusMasterTest, TraceShowsEveryFrameWithDirectionAndTime)
{
    SendWrite();
    m_dwNow = 1003;
    m_pLine->Arrive(":01100F050001DB\r\n" + kWriteReply);
    PollAndCheck();
    PollAndCheck();
    EXPECT_EQ(m_trace.Format(), "1000 > :01100F050001020001D7\\r\\n\n"
                                "1003 ! :01100F050001DB\\r\\n\n"
                                "1003 < :01100F050001DA\\r\\n\n");
}

TEST_F(ModBusMasterTest, VanishedPortIsClosedAndReported)
{
    std::string strLost;
    m_master.SetPortLostHandler([&](const std::string& strText) { strLost = strText; });
    m_pLine->m_bVanished = true;
    m_master.Poll();
    EXPECT_FALSE(m_master.IsOpen());
    EXPECT_EQ(m_master.PortIndex(), -1);
    EXPECT_EQ(strLost, "No such device");
    // Nothing is sent on a closed port.
    m_pLine->m_strWritten.clear();
    EXPECT_FALSE(m_master.ReadRegisters(1, 0, 8));
    EXPECT_TRUE(m_pLine->m_strWritten.empty());
}

// A ring of 64 bytes: room for 63, so that frames of 17 characters soon cross its end.
class SmallRingTest : public ModBusMasterTest
{
protected:
    SmallRingTest() : ModBusMasterTest(64) {}
};

TEST_F(SmallRingTest, FramesAcrossTheEndOfTheRingParseInOrder)
{
    for (int nRound = 0; nRound < 10; ++nRound) {
        SendWrite();
        // Arrives in two reads, the second crossing the ring's end on some rounds.
        m_pLine->Arrive(kWriteReply.substr(0, 9));
        EXPECT_FALSE(PollAndCheckWrite());
        m_pLine->Arrive(kWriteReply.substr(9));
        EXPECT_TRUE(PollAndCheckWrite()) << "round " << nRound;
    }
    EXPECT_EQ(m_master.GoodFrames(), 10);
    EXPECT_EQ(m_master.BadFrames(), 0);
}

TEST_F(SmallRingTest, FullRingLosesNoFrame)
{
    // Six replies (102 bytes) arrive at once: more than the ring holds. What does not fit waits
    // at the port until parsing has made room.
    SendWrite();
    for (int i = 0; i < 6; ++i)
        m_pLine->Arrive(kWriteReply);
    int nArrived = 0;
    for (int nTick = 0; nTick < 12; ++nTick)
        nArrived += PollAndCheckWrite() ? 1 : 0;
    EXPECT_EQ(nArrived, 6);
    EXPECT_EQ(m_master.BadFrames(), 0);
}

TEST_F(SmallRingTest, FullRingOfNoiseMakesRoomForTheNextFrame)
{
    SendWrite();
    m_pLine->Arrive(std::string(40, 'x') + ":0110" + std::string(30, '0') + kWriteReply);
    bool bArrived = false;
    for (int nTick = 0; nTick < 6 && !bArrived; ++nTick)
        bArrived = PollAndCheckWrite();
    EXPECT_TRUE(bArrived);
    EXPECT_GE(m_master.BadFrames(), 1);
    EXPECT_EQ(m_master.GoodFrames(), 1);
}

} // namespace
