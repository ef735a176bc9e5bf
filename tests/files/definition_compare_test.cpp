#include "definition_test_support.h"
#include "files/definition_compare.h"
#include "files/definition_file.h"
#include "files/export_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::vector<std::string> Keys(const std::vector<FieldDifference>& differences)
{
    std::vector<std::string> keys;
    for (const FieldDifference& difference : differences)
        keys.push_back(difference.m_strKey);
    return keys;
}

TEST(DefinitionCompare, EqualDefinitionsHaveNoDifference)
{
    EXPECT_TRUE(CompareDefinitions(WaveformDefinition(), WaveformDefinition()).empty());
    EXPECT_TRUE(CompareDefinitions(DistinctDefinition(), DistinctDefinition()).empty());
}

struct ChangeCase
{
    const char* m_szName;
    std::function<void(WaveformDefinition&)> m_fnChange;
    std::string m_strKey;
    std::string m_strA;
    std::string m_strB;
};

// Each field is named by its file key, with both values as the file writes them.
TEST(DefinitionCompare, NamesTheChangedFieldByItsFileKey)
{
    const ChangeCase cases[] = {
        {"angle", [](WaveformDefinition& d) { d.m_fV12Angle = 121; }, "m_fV12Angle", "120.000000",
         "121.000000"},
        {"table entry: channel digit, two slot digits",
         [](WaveformDefinition& d) { d.m_fNormalPhase[0][5] = -12.5; }, "m_fNormalPhase005",
         "0.000000", "-12.500000"},
        {"last table entry", [](WaveformDefinition& d) { d.m_fTransientScale[7][63] = 1; },
         "m_fTransientScale763", "0.000000", "1.000000"},
        {"cycles as an integer", [](WaveformDefinition& d) { d.m_nTransientCycles = -3; },
         "m_nTransientCycles", "1", "-3"},
        {"mask as its unsigned value",
         [](WaveformDefinition& d) { d.m_wSubcycleChannelMask = 0xFFFE; }, "m_wSubcycleChannelMask",
         "0", "65534"},
        {"the block's transient V1N angle, not in the file",
         [](WaveformDefinition& d) { d.m_fTransientV1NAngle = 30; }, "m_fTransientV1NAngle",
         "0.000000", "30.000000"},
        {"beyond six decimals: shortest exact form",
         [](WaveformDefinition& d) { d.m_fSubcycleDelay = 3.5000001; }, "m_fSubcycleDelay",
         "3.500000", "3.5000001"},
    };
    for (const ChangeCase& change : cases) {
        SCOPED_TRACE(change.m_szName);
        WaveformDefinition a;
        WaveformDefinition b;
        change.m_fnChange(b);
        const std::vector<FieldDifference> differences = CompareDefinitions(a, b, 3);
        ASSERT_EQ(differences.size(), 1u);
        EXPECT_EQ(differences[0].m_nPreset, 3);
        EXPECT_EQ(differences[0].m_strKey, change.m_strKey);
        EXPECT_EQ(differences[0].m_strA, change.m_strA);
        EXPECT_EQ(differences[0].m_strB, change.m_strB);
    }
}

// What a load never reads is no difference: the preset number, the levels, the mid scale.
TEST(DefinitionCompare, IgnoresWhatTheFileDoesNotCarryIntoADefinition)
{
    WaveformDefinition a;
    WaveformDefinition b;
    b.m_nPreset = 4;
    b.m_fNormalLevel = 50;
    b.m_fTransientLevel = 20;
    EXPECT_TRUE(CompareDefinitions(a, b).empty());
}

TEST(DefinitionCompare, ListsDifferencesInFileOrder)
{
    WaveformDefinition a;
    WaveformDefinition b;
    b.m_fTransientV1NAngle = 1;
    b.m_fTransientPhase[1][2] = 3;
    b.m_fNormalScale[0][0] = 7;
    b.m_fFrequency = 50;
    b.m_fV12Angle = 1;
    EXPECT_EQ(Keys(CompareDefinitions(a, b, kNoPreset)),
              (std::vector<std::string>{"m_fV12Angle", "m_fFrequency", "m_fNormalScale000",
                                        "m_fTransientPhase102", "m_fTransientV1NAngle"}));
}

// The lines of a text cut at CR LF, as the reader of a file gives them.
CLineList LinesOf(const std::u16string& text)
{
    CLineList lines;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = text.find(u"\r\n", nStart)) != std::u16string::npos;
         nStart = nEnd + 2)
        lines.Append(std::u16string_view(text).substr(nStart, nEnd - nStart));
    return lines;
}

TEST(ExportSections, LoadsTheSevenSectionsAsImportDoes)
{
    std::u16string text;
    for (int n = 1; n <= kExportPresetCount; ++n)
        AppendExportSection(text, n, DistinctDefinition(100.0 * n));
    CLineList lines = LinesOf(text);
    EXPECT_EQ(lines.SectionHeaders(), 7u);

    const std::vector<WaveformDefinition> sections = LoadExportSections(lines);
    ASSERT_EQ(sections.size(), 7u);
    for (int n = 1; n <= kExportPresetCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(sections[n - 1].m_nPreset, n);
        ExpectFileFieldsEqual(sections[n - 1], DistinctDefinition(100.0 * n));
    }
}

TEST(ExportSections, ADefinitionFileHasNoSectionHeaders)
{
    std::u16string text;
    SaveDefinition(DistinctDefinition(), text);
    CLineList lines = LinesOf(text);
    EXPECT_EQ(lines.SectionHeaders(), 0u);
    lines.Append(u"[Waveform1]");
    EXPECT_EQ(lines.SectionHeaders(), 1u);
    lines.Clear();
    EXPECT_EQ(lines.SectionHeaders(), 0u);
}

} // namespace
