// A folder of its own for each test, with definition files and a plan written into it.
#pragma once

#include "files/definition_file.h"
#include "waveform/waveform_definition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CPlanFolder
{
public:
    CPlanFolder()
    {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "plan-XXXXXX").string();
        if (::mkdtemp(strTemplate.data()))
            m_folder = strTemplate;
    }
    ~CPlanFolder()
    {
        std::error_code error;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, error);
    }
    CPlanFolder(const CPlanFolder&) = delete;
    CPlanFolder& operator=(const CPlanFolder&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path Path(const std::string& strName) const { return m_folder / strName; }

    // A definition file whose fundamental V1 level tells it apart from the others.
    void WriteDefinition(const std::string& strName, double fV1Scale, double fFrequency = 50)
    {
        WaveformDefinition def;
        def.m_fNormalScale[0][0] = fV1Scale;
        def.m_fFrequency = fFrequency;
        std::filesystem::create_directories(Path(strName).parent_path());
        ASSERT_EQ(SaveDefinitionFile(Path(strName), def), frOk);
    }

    void WriteText(const std::string& strName, const std::string& strText)
    {
        std::filesystem::create_directories(Path(strName).parent_path());
        std::ofstream(Path(strName), std::ios::binary) << strText;
    }

private:
    std::filesystem::path m_folder;
};
