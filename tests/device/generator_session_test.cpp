// The generator session on the virtual generator: its pump (fed by the timer and by bytes that
// have arrived, never waiting), the start gate that the firmware and register reads hold too,
// and what an action cut off leaves half written.
#include "device/generator_session.h"
#include "device/operation_texts.h"
#include "device/recording_host.h"
#include "device/register_map.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SessionTest : public ::testing::Test
{
protected:
    SessionTest()
    {
        m_session.Master().SetClock([this] { return m_clock.NowMs(); });
        m_session.Link().SetPort(PortId::FromName("sim"));
    }

    // Turns of the pump on virtual time until the session is idle; false when still busy.
    bool PumpUntilIdle(int nMaxTurns = 100000)
    {
        for (int i = 0; i < nMaxTurns && m_session.IsBusy(); ++i) {
            m_clock.AdvanceMs(1);
            m_session.OnTimer();
            m_session.OnBytesArrived();
        }
        return !m_session.IsBusy();
    }

    CVirtualClock m_clock;
    CVirtualGenerator m_generator;
    WaveformDefinition m_def;
    CalibrationTable m_cal;
    CRecordingHost m_host{m_def, m_cal};
    CGeneratorSession m_session{m_host, std::make_unique<CSimTransport>(m_generator, m_clock)};
};

TEST_F(SessionTest, TheFirmwareReadHoldsTheGateUntilItEnds)
{
    m_generator.WithModel([](CDeviceModel& model) { model.SetFirmwareVersion(1, 5); });
    FirmwareReadResult result;
    bool bEnded = false;
    ASSERT_TRUE(m_session.StartReadFirmware(CModbusRequest::kDefaultAttempts,
                                            [&](const FirmwareReadResult& ended) {
                                                result = ended;
                                                bEnded = true;
                                            }));
    EXPECT_TRUE(m_session.IsBusy());
    m_def.m_nPreset = 2;
    EXPECT_FALSE(m_session.Sequencer().StartTrigger(m_def)) << "one action at a time";
    EXPECT_FALSE(m_session.StartReadRegister(kRegFrequency, {}));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_TRUE(bEnded);
    EXPECT_EQ(result.m_kind, OutcomeKind::done);
    EXPECT_EQ(result.VersionText(), "Firmware version 1.5");
    EXPECT_TRUE(m_session.Sequencer().StartTrigger(m_def)) << "the gate is open again";
}

TEST_F(SessionTest, ARegisterReadGivesItsValue)
{
    m_generator.WithModel([](CDeviceModel& model) { model.SetRegister(kRegFrequency, 6400); });
    RegisterReadResult result;
    ASSERT_TRUE(m_session.StartReadRegister(
        kRegFrequency, [&](const RegisterReadResult& ended) { result = ended; }));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(result.m_kind, OutcomeKind::done);
    EXPECT_EQ(result.m_wValue, 6400);
}

TEST_F(SessionTest, AReadOfAPortThatCannotOpenEndsAtOnceWithWhy)
{
    m_session.Link().SetPort(PortId());
    FirmwareReadResult result;
    ASSERT_TRUE(
        m_session.StartReadFirmware(CModbusRequest::kDefaultAttempts,
                                    [&](const FirmwareReadResult& ended) { result = ended; }));
    EXPECT_FALSE(m_session.IsBusy());
    EXPECT_EQ(result.m_kind, OutcomeKind::portUnavailable);
    EXPECT_EQ(result.m_strText, OperationTexts::kNoPortChosen);
}

// A write cut off between its first and last page names what it leaves; nothing else does.
TEST_F(SessionTest, ACutOffWriteNamesWhatItLeavesHalfWritten)
{
    EXPECT_EQ(m_session.HalfWritten(), std::nullopt);
    m_def.m_nPreset = 3;
    ASSERT_TRUE(m_session.Sequencer().StartWriteWaveforms(m_def));
    for (int i = 0; i < 100000 && m_session.Sequencer().Operation() != DeviceOp::writePreset; ++i) {
        m_clock.AdvanceMs(1);
        m_session.OnTimer();
    }
    ASSERT_EQ(m_session.Sequencer().Operation(), DeviceOp::writePreset);
    EXPECT_EQ(m_session.HalfWritten(), OperationTexts::PresetName(3));
    m_session.Cancel();
    EXPECT_FALSE(m_session.IsBusy());
    EXPECT_FALSE(m_session.Master().IsOpen());
    EXPECT_EQ(m_session.HalfWritten(), std::nullopt);
}

} // namespace
