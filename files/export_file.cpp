#include "files/export_file.h"

#include "files/definition_file.h"
#include "files/number_text.h"

#include <cstdint>
#include <vector>

void AppendExportSection(std::u16string& out, int nPreset, const WaveformDefinition& def)
{
    out.append(u"[Waveform");
    AppendDecimal(out, nPreset);
    out.append(u"]\r\n");
    SaveDefinitionAsPreset(def, nPreset, out);
}

std::vector<WaveformDefinition> LoadExportSections(CLineList& lines)
{
    std::vector<WaveformDefinition> sections(kExportPresetCount);
    for (int nPreset = 1; nPreset <= kExportPresetCount; ++nPreset) {
        WaveformDefinition& def = sections[static_cast<std::size_t>(nPreset - 1)];
        def.m_nPreset = nPreset;
        LoadDefinition(def, lines);
    }
    return sections;
}

FileResult CExportFile::Create(const std::filesystem::path& path)
{
    static constexpr std::uint8_t kByteOrderMark[] = {0xFF, 0xFE};
    if (!m_file.Create(path))
        return frCannotCreate;
    return m_file.Write(kByteOrderMark) ? frOk : m_file.Failure();
}

FileResult CExportFile::WriteSection(int nPreset, const WaveformDefinition& def)
{
    std::u16string text;
    AppendExportSection(text, nPreset, def);
    std::vector<std::uint8_t> bytes;
    AppendUtf16Le(bytes, text);
    return m_file.Write(bytes) ? frOk : m_file.Failure();
}

FileResult CExportFile::Finish()
{
    return m_file.Commit() ? frOk : m_file.Failure();
}

std::vector<std::uint8_t> ExportFileBytes(const std::vector<WaveformDefinition>& arPresets)
{
    std::u16string text;
    for (std::size_t i = 0; i < arPresets.size(); ++i)
        AppendExportSection(text, static_cast<int>(i) + 1, arPresets[i]);
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    return bytes;
}

FileResult CExportFile::WriteAndFinish(const std::vector<WaveformDefinition>& arPresets)
{
    FileResult nResult = frOk;
    for (std::size_t i = 0; nResult == frOk && i < arPresets.size(); ++i)
        nResult = WriteSection(static_cast<int>(i) + 1, arPresets[i]);
    if (nResult == frOk)
        return Finish();
    Abandon();
    return nResult;
}
