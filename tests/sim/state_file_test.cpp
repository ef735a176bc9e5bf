// The simulator's state file: a round trip, a missing file, a damaged file, a failed save.
#include "sim/state_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class StateFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir =
            std::filesystem::temp_directory_path() /
            ("quarvex-state-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_strPath = (m_dir / "gen.state").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void WriteText(const std::string& strText)
    {
        std::ofstream(m_strPath, std::ios::binary) << strText;
    }

    std::filesystem::path m_dir;
    std::string m_strPath;
};

TEST_F(StateFileTest, StorageAndPresetSurviveARoundTrip)
{
    CDeviceModel model;
    PageWords words{};
    for (int i = 0; i < 128; ++i)
        words[i] = static_cast<std::uint16_t>(i * 517);
    model.SetPage(0x1310, words);
    model.SetRegister(CDeviceModel::kPreset, 2);
    std::string strError;
    ASSERT_TRUE(SaveDeviceState(model, m_strPath, strError)) << strError;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1)
        << "no temporary file is left beside the state file";

    CDeviceModel loaded;
    ASSERT_TRUE(LoadDeviceState(m_strPath, loaded, strError)) << strError;
    EXPECT_EQ(loaded.Page(0x1310), words);
    EXPECT_EQ(loaded.Page(0x1311)[0], 0xFFFF);
    EXPECT_EQ(loaded.Register(CDeviceModel::kPreset), 2);
    EXPECT_EQ(loaded.WrittenPages().size(), 1u);
}

TEST_F(StateFileTest, MissingFileIsAnErasedGenerator)
{
    CDeviceModel model;
    std::string strError;
    EXPECT_TRUE(LoadDeviceState(m_strPath, model, strError));
    EXPECT_TRUE(model.WrittenPages().empty());
}

TEST_F(StateFileTest, DamagedFileIsRefusedAndChangesNothing)
{
    std::string strPage = "page 1F00" + std::string(128 * 5, ' ');
    for (const std::string& strText :
         {std::string("not a state file\n"),
          std::string("quarvex-sim state 1\nregister 0F03 0002\npage 1F00 0001\n"),
          std::string("quarvex-sim state 1\npage 0900") + std::string(128, ' ') + "\n",
          std::string("quarvex-sim state 1\nregister 0007 0200\n"),
          std::string("quarvex-sim state 1\nregister 0F03 00G2\n")}) {
        WriteText(strText);
        CDeviceModel model;
        std::string strError;
        EXPECT_FALSE(LoadDeviceState(m_strPath, model, strError)) << strText;
        EXPECT_FALSE(strError.empty());
        EXPECT_EQ(model.Register(CDeviceModel::kPreset), 7);
    }
}

// The temporary file is created, but every write into it fails (a full disk, say).
FileHandle TemporaryThatRefusesWrites(const std::filesystem::path& path, const char* pszMode)
{
    if (std::string(pszMode) != "wbx")
        return OpenFile(path, pszMode);
    if (!OpenFile(path, pszMode))
        return nullptr;
    return OpenFile(path, "rb");
}

TEST_F(StateFileTest, FailedSaveKeepsThePreviousFile)
{
    WriteText("previous");
    CDeviceModel model;
    std::string strError;
    EXPECT_FALSE(SaveDeviceState(model, m_strPath, strError, TemporaryThatRefusesWrites));
    EXPECT_EQ(strError, "Cannot write " + m_strPath +
                            ": Unable to write the specified file. Any earlier file of that "
                            "name is unchanged.");
    std::ifstream in(m_strPath);
    std::string strText;
    std::getline(in, strText);
    EXPECT_EQ(strText, "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1)
        << "the temporary file is removed";
}

} // namespace
