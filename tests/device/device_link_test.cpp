// The link's owner chooses the port; the link opens it when asked, counts each opening anew (so
// that the sequencer reads the calibration again) and says why a port cannot be opened.
#include "device/operation_texts.h"
#include "device/sequencer_fixture.h"

namespace {

// The virtual generator's port and the sequencer on the link.
using DeviceLinkTest = SequencerTest;

TEST_F(DeviceLinkTest, TheChosenPortIsOpenedOnceAndCountedAgainAfterASwitchOrAClose)
{
    CDeviceLink& link = Link();
    const int nBefore = link.Openings();
    ASSERT_TRUE(link.EnsureOpen());
    EXPECT_TRUE(m_pMaster->IsOpen());
    EXPECT_EQ(m_pMaster->OpenPort(), kSimPort);
    EXPECT_EQ(link.Openings(), nBefore + 1);
    ASSERT_TRUE(link.EnsureOpen());
    EXPECT_EQ(link.Openings(), nBefore + 1) << "the open port is kept";

    m_pMaster->Close(); // "Refresh"
    ASSERT_TRUE(link.EnsureOpen());
    EXPECT_EQ(link.Openings(), nBefore + 2);

    link.SetPort(PortId::FromName("another"));
    EXPECT_TRUE(link.EnsureOpen()); // the virtual generator answers on any name
    EXPECT_EQ(link.Openings(), nBefore + 3);
}

TEST_F(DeviceLinkTest, APortThatCannotBeOpenedIsNamedWithItsReason)
{
    CDeviceLink& link = Link();
    link.SetPort(PortId());
    EXPECT_FALSE(link.EnsureOpen());
    EXPECT_FALSE(m_pMaster->IsOpen());
    EXPECT_EQ(link.OpenFailureText(), OperationTexts::kNoPortChosen);

    m_pTransport->Vanish();
    link.SetPort(PortId::FromName("/dev/ttyUSB7"));
    EXPECT_FALSE(link.EnsureOpen());
    EXPECT_FALSE(m_pMaster->IsOpen());
    EXPECT_EQ(link.OpenFailureText(), std::string(OperationTexts::kUnableToOpen) +
                                          "/dev/ttyUSB7: The virtual generator has gone");
}

// The About box opens the port through the link: the next action reads the calibration first.
TEST_F(DeviceLinkTest, AnOpeningOutsideTheSequencerMakesTheCalibrationUnread)
{
    ReadCalibrationFirst();
    EXPECT_FALSE(Sequencer().CalibrationUnread());
    m_pMaster->Close();
    ASSERT_TRUE(Link().EnsureOpen());
    EXPECT_TRUE(Sequencer().CalibrationUnread());

    m_def.m_nPreset = 2;
    ASSERT_TRUE(Sequencer().StartWriteWaveforms(m_def));
    ASSERT_TRUE(TickUntilIdle());
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().front(), CalibrationRead().front());
    EXPECT_FALSE(Sequencer().CalibrationUnread());
}

} // namespace
