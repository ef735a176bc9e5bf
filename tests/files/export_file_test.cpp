/*
 * The tests here write an export file through CExportFile, or build its UTF-16LE text directly
 * with AppendExportSection, and then check its bytes or read it back. Reading back goes through
 * ReadDefinitionFile into one CLineList, followed by one LoadDefinition call per preset. Each
 * LoadDefinition call takes, for every key, the first line still left in the list, so successive
 * calls consume successive sections. The sections themselves are never looked at in this walk.
 * Every test runs in the TempFolder fixture, so its file lands in a folder of its own that is
 * removed afterwards.
 */
#include "definition_test_support.h"
#include "files/definition_file.h"
#include "files/export_file.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Presets = std::array<WaveformDefinition, kExportPresetCount>;

// The presets start 250 apart, at -1000, -750, ..., so a value that ends up in the wrong preset
// also shows.
Presets DistinctPresets()
{
    Presets presets;
    for (int i = 0; i < kExportPresetCount; ++i)
        presets[i] = DistinctDefinition(-1000.0 + 250.0 * i);
    return presets;
}

class ExportFile : public TempFolder
{
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        m_strPath = m_strFolder / "presets.inx";
    }

    // Writes the export file the way an export does, one preset after another.
    FileResult Export(const Presets& presets)
    {
        // Sections are numbered from 1 and take preset n - 1. The first step that does not return
        // frOk ends the export, and its result is returned.
        CExportFile file;
        if (const FileResult nResult = file.Create(m_strPath); nResult != frOk)
            return nResult;
        for (int n = 1; n <= kExportPresetCount; ++n)
            if (const FileResult nResult = file.WriteSection(n, presets[n - 1]); nResult != frOk)
                return nResult;
        return file.Finish();
    }

    // The text after the byte-order mark, cut at CR LF.
    std::vector<std::string> Lines() const
    {
        // Skips the two-byte mark at 0 and 1, then reads one UTF-16LE unit per two bytes, whose
        // high byte must be zero. CR is dropped and LF starts a new line, so "A\r\n" gives {"A",
        // ""}, and the final empty entry is checked and popped to leave {"A"}. A lone trailing
        // byte is ignored by the i + 1 bound.
        const auto bytes = ReadBytes(m_strPath);
        std::vector<std::string> lines(1);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            EXPECT_EQ(bytes[i + 1], 0) << "not ASCII at byte " << i;
            if (bytes[i] == '\r')
                continue;
            if (bytes[i] == '\n')
                lines.emplace_back();
            else
                lines.back().push_back(static_cast<char>(bytes[i]));
        }
        EXPECT_TRUE(lines.back().empty()) << "text after the last line end";
        lines.pop_back();
        return lines;
    }

    std::filesystem::path m_strPath;
};

} // namespace

TEST_F(ExportFile, SevenSectionsWithHeadersAndPresetNumbers)
{
    // m_nPreset is set to -1 so the check below shows the number written comes from the section,
    // not from the definition.
    Presets presets; // the generator's presets hold the defaults
    for (auto& def : presets)
        def.m_nPreset = -1; // overwritten by the section's number
    ASSERT_EQ(Export(presets), frOk);
    const auto bytes = ReadBytes(m_strPath);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    const auto lines = Lines();
    // 14483 = kExportPresetCount × (kDefinitionLineCount + 1), one header plus the definition
    // lines per section.
    ASSERT_EQ(lines.size(), 14483u);
    EXPECT_EQ(lines[0], "[Waveform1]");
    // 120.000000 is the default angle written with six decimals.
    EXPECT_EQ(lines[1], "m_fV12Angle=120.000000");
    for (int n = 1; n <= kExportPresetCount; ++n) {
        // Each section spans kDefinitionLineCount + 1 lines, so header n sits at (n - 1) × that.
        // m_nPreset is checked as the thirteenth line after its header.
        const std::size_t nHeader = static_cast<std::size_t>(n - 1) * (kDefinitionLineCount + 1);
        EXPECT_EQ(lines[nHeader], "[Waveform" + std::to_string(n) + "]");
        EXPECT_EQ(lines[nHeader + 13], "m_nPreset=" + std::to_string(n));
    }
}

TEST_F(ExportFile, ImportWalksThroughTheSectionsInOrder)
{
    const Presets presets = DistinctPresets();
    ASSERT_EQ(Export(presets), frOk);
    CLineList lines;
    ASSERT_EQ(ReadDefinitionFile(m_strPath, lines), frOk);
    for (int n = 1; n <= kExportPresetCount; ++n) {
        WaveformDefinition def;
        // Each call takes one value per key from the shared list, which consumes the nth section.
        LoadDefinition(def, lines);
        ExpectFileFieldsEqual(def, presets[n - 1]);
    }
    // Headers and m_nPreset lines are never taken.
    EXPECT_EQ(lines.Count(), 2u * kExportPresetCount);
}

// The definitions are prefilled from a start of 5000, and presets 6 and 7 still come out equal to
// a default WaveformDefinition. So LoadDefinition resets a field whose key has no line left,
// rather than keeping the old value.
TEST_F(ExportFile, FiveSectionImportLeavesTheLastTwoPresetsReset)
{
    const Presets presets = DistinctPresets();
    std::u16string text;
    for (int n = 1; n <= 5; ++n)
        AppendExportSection(text, n, presets[n - 1]);
    // The byte-order mark is put in by hand, and AppendUtf16Le adds the text after it.
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    WriteBytes(m_strPath, bytes);
    CLineList lines;
    ASSERT_EQ(ReadDefinitionFile(m_strPath, lines), frOk);
    for (int n = 1; n <= kExportPresetCount; ++n) {
        WaveformDefinition def = DistinctDefinition(5000.0);
        LoadDefinition(def, lines);
        ExpectFileFieldsEqual(def, n <= 5 ? presets[n - 1] : WaveformDefinition());
    }
}

// Lookups do not respect sections. [Waveform1] lacks m_fV23Angle, so the first call takes 22 from
// [Waveform2], the second takes 33, and the third finds no line and keeps the default 120.
TEST_F(ExportFile, KeyMissingFromASectionIsTakenFromTheNext)
{
    std::u16string text = u"[Waveform1]\r\nm_fV12Angle=1\r\n[Waveform2]\r\nm_fV12Angle=2\r\n"
                          u"m_fV23Angle=22\r\n[Waveform3]\r\nm_fV12Angle=3\r\nm_fV23Angle=33\r\n";
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    WriteBytes(m_strPath, bytes);
    CLineList lines;
    ASSERT_EQ(ReadDefinitionFile(m_strPath, lines), frOk);
    const double expected[][2] = {{1, 22}, {2, 33}, {3, 120}};
    for (const auto& e : expected) {
        WaveformDefinition def;
        LoadDefinition(def, lines);
        EXPECT_EQ(def.m_fV12Angle, e[0]);
        EXPECT_EQ(def.m_fV23Angle, e[1]);
    }
}

TEST_F(ExportFile, UnfinishedExportLeavesAnEarlierFile)
{
    // The earlier file holds just the mark and one '[' character, so any later write would change
    // it.
    const std::vector<std::uint8_t> old = {0xFF, 0xFE, '[', 0};
    WriteBytes(m_strPath, old);
    {
        CExportFile file;
        ASSERT_EQ(file.Create(m_strPath), frOk);
        EXPECT_TRUE(file.IsOpen());
        ASSERT_EQ(file.WriteSection(1, WaveformDefinition()), frOk);
        // After Abandon the file is closed, later writes and Finish fail with frWriteFailed, and
        // the check below shows that the earlier file keeps its bytes.
        file.Abandon(); // a request failed for good part-way through
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.WriteSection(2, WaveformDefinition()), frWriteFailed);
        EXPECT_EQ(file.Finish(), frWriteFailed);
    }
    EXPECT_EQ(ReadBytes(m_strPath), old);
    CExportFile folder;
    // A path that names a folder cannot be created as an export file.
    EXPECT_EQ(folder.Create(m_strFolder), frCannotCreate);
}
