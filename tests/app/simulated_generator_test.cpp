// The in-process virtual generator of "quarvex --simulate": offered as an adapter that names
// the generator, reached over its pseudo-terminal, and keeping its storage between runs.
#include "app/simulated_generator.h"

#include "device/firmware_version_read.h"
#include "link/modbus_master.h"
#include "link/serial_transport.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Each word counts up from first: Ramp(100) gives 100, 101, 102 and so on. A page saved in the
// wrong place or shifted by a word would then not match.
PageWords Ramp(std::uint16_t first)
{
    PageWords words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(first + i);
    return words;
}

class SimulatedGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string StateFile() const { return m_dir.filePath("state").toStdString(); }

    QTemporaryDir m_dir;
};

TEST_F(SimulatedGeneratorTest, IsAnAdapterThatNamesTheGeneratorAndAnswersOnItsPort)
{
    CSimulatedGenerator generator(StateFile());
    std::string error;
    ASSERT_TRUE(generator.Start(error)) << error;
    const DevType adapter = generator.Adapter();
    EXPECT_TRUE(NamesGenerator(adapter.m_strDescription));
    EXPECT_EQ(adapter.m_strPortName, generator.PortPath());
    EXPECT_EQ(adapter.m_strVendorId, "0403");
    EXPECT_EQ(adapter.m_strProductId, "6001");

    // The test talks to the generator the way a client does: a Modbus master opened on the
    // generator's port path at 115200 baud.
    CModBusMaster master(std::make_unique<CSerialTransport>());
    ASSERT_TRUE(master.OpenAt(PortId::FromName(generator.PortPath()), 115200));
    CFirmwareVersionRead read(master);
    // Each pass waits up to 10 ms for bytes, lets the master handle them, then advances the read,
    // until the version is read or 5 seconds pass.
    for (QDeadlineTimer deadline(5000); !read.IsRead() && !deadline.hasExpired();) {
        master.Transport().WaitForBytes(10);
        master.Poll();
        read.Step();
    }
    ASSERT_TRUE(read.IsRead());
    EXPECT_EQ(read.Version(), 0x0105); // firmware 1.5
}

TEST_F(SimulatedGeneratorTest, KeepsWhatWasWrittenForTheNextRun)
{
    {
        CSimulatedGenerator first(StateFile());
        std::string error;
        ASSERT_TRUE(first.Start(error)) << error;
        first.Generator().WithModel([](CDeviceModel& model) {
            model.SetPage(0x1200, Ramp(100));
            model.SetRegister(0x0F03, 1);
        });
    } // stops and saves

    // A second generator on the same state file must find the page and register the first one
    // wrote.
    CSimulatedGenerator second(StateFile());
    std::string error;
    ASSERT_TRUE(second.Start(error)) << error;
    second.Generator().WithModel([](CDeviceModel& model) {
        EXPECT_EQ(model.Page(0x1200), Ramp(100));
        EXPECT_EQ(model.Register(0x0F03), 1);
    });
}

TEST_F(SimulatedGeneratorTest, ADamagedStateFileStopsTheStartAndIsLeftAsItIs)
{
    {
        std::ofstream damaged(StateFile());
        damaged << "not a state file\n";
    }
    CSimulatedGenerator generator(StateFile());
    std::string error;
    EXPECT_FALSE(generator.Start(error));
    EXPECT_FALSE(error.empty());
    // Calling Stop after a failed Start must not save over the damaged file, so the file's first
    // line is read back unchanged.
    generator.Stop();
    std::ifstream kept(StateFile());
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "not a state file");
}

} // namespace
