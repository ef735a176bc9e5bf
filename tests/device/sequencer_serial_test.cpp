// The operation sequencer over a real serial port: the QSerialPort transport on a
// pseudo-terminal served by the virtual generator, driven the way the programs drive it
// (Advance whenever bytes arrive). The retries run on a virtual clock: over a real port only
// what was sent and in what order is checked, never how long anything took.
#include "device/operation_sequencer.h"
#include "device/operation_texts.h"
#include "device/recording_host.h"
#include "device/register_map.h"
#include "link/frame_trace.h"
#include "link/serial_transport.h"
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <iostream>
#include <thread>

namespace {

using RequestList = std::vector<std::string>;

std::string Hex4(int nValue)
{
    char szText[8];
    std::snprintf(szText, sizeof szText, "%04X", nValue & 0xFFFF);
    return szText;
}

RequestList Pages(int nArea, int nPages, const char* szData)
{
    RequestList list;
    for (int k = 0; k < nPages; ++k) {
        list.push_back("W 0F04=" + Hex4(nArea * 256 + k));
        list.push_back(szData);
    }
    return list;
}

class SequencerSerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string strError;
        ASSERT_TRUE(m_server.Open(strError)) << strError;
        ASSERT_TRUE(m_server.Start());
        m_pMaster = std::make_unique<CModBusMaster>(std::make_unique<CSerialTransport>());
        m_trace.Attach(*m_pMaster);
        m_pLink = std::make_unique<CDeviceLink>(*m_pMaster);
        m_pSequencer = std::make_unique<COperationSequencer>(m_host, *m_pLink, m_calibration);
        m_host.m_fnBusy = [this] { return m_pSequencer->IsBusy(); };
        m_pLink->SetPort(PortId::FromName(m_server.SlavePath()));
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << "frame trace:\n" << m_trace.Format() << "requests:\n";
            for (const std::string& strRequest : m_generator.DescribeLog())
                std::cerr << "  " << strRequest << "\n";
            std::cerr << "statuses:\n";
            for (const std::string& strStatus : m_host.m_arStatuses)
                std::cerr << "  " << strStatus << "\n";
        }
        m_pSequencer.reset();
        m_pLink.reset();
        m_pMaster.reset();
        m_server.Close();
    }

    // Advances on every arrival until the sequencer is idle; false at the deadline.
    bool RunUntilIdle(int nDeadlineMs = 20000)
    {
        QDeadlineTimer deadline(nDeadlineMs);
        while (m_pSequencer->IsBusy() && !deadline.hasExpired()) {
            const int nFrames = m_pMaster->GoodFrames() + m_pMaster->BadFrames();
            m_pSequencer->Advance();
            // A frame parsed may have another one behind it: look again before waiting.
            if (m_pSequencer->IsBusy() &&
                nFrames == m_pMaster->GoodFrames() + m_pMaster->BadFrames())
                m_pMaster->Transport().WaitForBytes(10);
        }
        return !m_pSequencer->IsBusy();
    }

    CVirtualGenerator m_generator;
    CPtyServer m_server{m_generator};
    std::unique_ptr<CModBusMaster> m_pMaster;
    std::unique_ptr<CDeviceLink> m_pLink;
    CFrameTrace m_trace;
    WaveformDefinition m_def;
    CalibrationTable m_cal;
    CRecordingHost m_host{m_def, m_cal};
    CGeneratorCalibration m_calibration; // the generator's, as the sequencer knows it
    std::unique_ptr<COperationSequencer> m_pSequencer;
};

TEST_F(SequencerSerialTest, StartUpThenWritePresetTwoInTheirOrder)
{
    m_generator.WithModel([](CDeviceModel& model) { model.SetRegister(kRegSelectedPreset, 1); });
    ASSERT_TRUE(m_pSequencer->StartUpRead(m_def));
    ASSERT_TRUE(RunUntilIdle());
    RequestList expected = Pages(kCalibrationArea, 9, "R 1000 x128");
    expected.push_back("R 0F00 x6");
    expected.push_back("W 0F05=0001");
    expected.push_back("W 0F03=0001");
    for (const std::string& str : Pages(18, 17, "R 1000 x128"))
        expected.push_back(str);
    expected.push_back("W 0F05=0000");
    EXPECT_EQ(m_generator.DescribeLog(), expected);
    EXPECT_EQ(m_def.m_nPreset, 2);
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);

    m_generator.ClearLog();
    m_host.m_arStatuses.clear();
    ASSERT_TRUE(m_pSequencer->StartWriteWaveforms(m_def));
    ASSERT_TRUE(RunUntilIdle());
    expected = {"W 0F05=0001", "W 0F01=0002", "W 0F00=1E00"};
    for (const std::string& str : Pages(2, 16, "W 1000 x128"))
        expected.push_back(str);
    expected.push_back("W 0F03=0001");
    expected.push_back("W 0F01=0012");
    for (const std::string& str : Pages(18, 17, "W 1000 x128"))
        expected.push_back(str);
    expected.push_back("W 0F05=0000");
    EXPECT_EQ(m_generator.DescribeLog(), expected);
    ASSERT_EQ(m_host.m_arStatuses.size(), 33u);
    EXPECT_EQ(m_host.m_arStatuses[15], "Sending waveform data" + std::string(15, '.'));
    EXPECT_EQ(m_host.m_arStatuses[31], "Sending waveform data" + std::string(31, '.'));
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kDone);
}

// The retry rule over a real port: the link's clock is virtual and moves 1 ms per tick, so the
// gaps between the sends are exact whatever the machine's load; the pseudo-terminal shows what
// was sent, and in what order. (quarvexctl's test of "version" proves the rule in real time.)
TEST_F(SequencerSerialTest, AnUnansweredRequestFailsAfterFiveSendsASecondApart)
{
    std::uint32_t dwNowMs = 50000;
    m_pMaster->SetClock([&dwNowMs] { return dwNowMs; });
    FaultPlan plan;
    plan.m_dropReply.m_nEvery = 1;
    m_generator.SetFaults(plan);
    ASSERT_TRUE(m_pSequencer->StartTrigger(m_def));
    for (int nTick = 0; nTick < 10000 && m_pSequencer->IsBusy(); ++nTick, ++dwNowMs)
        m_pSequencer->Tick();
    ASSERT_FALSE(m_pSequencer->IsBusy());

    std::vector<std::uint32_t> sentAt;
    for (const TraceEntry& entry : m_trace.Entries()) {
        if (entry.m_kind == TraceEntry::kSent) {
            sentAt.push_back(entry.m_dwTick);
            EXPECT_EQ(entry.m_strText, m_trace.Entries().front().m_strText);
        }
    }
    ASSERT_EQ(sentAt.size(), 5u);
    for (std::size_t i = 1; i < sentAt.size(); ++i)
        EXPECT_EQ(sentAt[i] - sentAt[i - 1], 1001u) << "between sends " << i << " and " << i + 1;
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kRequestFailed);
    EXPECT_TRUE(m_host.m_bControlsEnabled);
    // The generator received the five sends, all the same request.
    QDeadlineTimer deadline(20000);
    while (m_generator.RequestLog().size() < 5 && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(m_generator.DescribeLog(), RequestList(5, "W 0F02=0001"));
}

TEST_F(SequencerSerialTest, AnUnpluggedPortEndsTheWriteAndAMissingOneNeverStartsIt)
{
    m_def.m_nPreset = 3;
    ASSERT_TRUE(m_pSequencer->StartWriteWaveforms(m_def));
    // One reply a tick: Advance could run the whole write in one call on a fast pair of cores,
    // and then nothing would be left to cut off.
    QDeadlineTimer deadline(10000);
    while (m_generator.RequestLog().size() < 20 && !deadline.hasExpired()) {
        m_pSequencer->Tick();
        m_pMaster->Transport().WaitForBytes(10);
    }
    m_server.Close();
    ASSERT_TRUE(RunUntilIdle());
    // What happened, never a stale text of an earlier harmless failure of the port.
    EXPECT_EQ(m_host.LastStatus(), OperationTexts::kConnectionLost + m_server.SlavePath() +
                                       ": the port was closed or the device went away");
    EXPECT_TRUE(m_host.m_bControlsEnabled);

    m_pLink->SetPort(PortId::FromName("/dev/quarvex-no-such-port"));
    EXPECT_FALSE(m_pSequencer->StartWriteWaveforms(m_def));
    const std::string strUnable =
        std::string(OperationTexts::kUnableToOpen) + "/dev/quarvex-no-such-port: ";
    EXPECT_EQ(m_host.LastStatus().rfind(strUnable, 0), 0u) << m_host.LastStatus();
    EXPECT_GT(m_host.LastStatus().size(), strUnable.size()); // with the system's reason
    EXPECT_FALSE(m_pSequencer->IsBusy());
}

} // namespace

int main(int argc, char** argv)
{
    // QSerialPort's waits need an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
