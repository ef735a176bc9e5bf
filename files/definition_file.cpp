#include "files/definition_file.h"

#include "files/atomic_file.h"
#include "files/definition_keys.h"
#include "files/file_handle.h"
#include "files/file_source.h"
#include "files/number_text.h"

#include <algorithm>
#include <memory>
#include <system_error>

void AppendDefinitionValue(std::u16string& out, const WaveformDefinition& def,
                           const DefinitionKey& key, int nPreset)
{
    switch (key.m_nKind) {
    case kkDouble:
        AppendFixed6(out, def.*key.m_pDouble);
        break;
    case kkTable:
        AppendFixed6(out, (def.*key.m_pTable)[key.m_nChannel][key.m_nSlot]);
        break;
    case kkPreset:
        AppendDecimal(out, nPreset);
        break;
    case kkCycles:
        AppendDecimal(out, def.m_nTransientCycles);
        break;
    case kkChannelMask:
        AppendDecimal(out, def.m_wSubcycleChannelMask);
        break;
    }
}

void StoreDefinitionValue(WaveformDefinition& def, const DefinitionKey& key,
                          std::u16string_view text)
{
    switch (key.m_nKind) {
    case kkDouble:
        def.*key.m_pDouble = ParseLenientDouble(text);
        break;
    case kkTable:
        (def.*key.m_pTable)[key.m_nChannel][key.m_nSlot] = ParseLenientDouble(text);
        break;
    case kkPreset:
        break; // the selected preset is the operator's, not the file's
    case kkCycles:
        def.m_nTransientCycles = ParseLenientInt(text);
        break;
    case kkChannelMask:
        // Only the low 16 bits are channel bits.
        def.m_wSubcycleChannelMask = static_cast<std::uint16_t>(ParseLenientInt(text));
        break;
    }
}

void SaveDefinitionAsPreset(const WaveformDefinition& def, int nPreset, std::u16string& out)
{
    for (const DefinitionKey& key : DefinitionKeys()) {
        out.append(key.m_strName.begin(), key.m_strName.end());
        out.push_back(u'=');
        AppendDefinitionValue(out, def, key, nPreset);
        out.append(u"\r\n");
    }
}

void SaveDefinition(const WaveformDefinition& def, std::u16string& out)
{
    SaveDefinitionAsPreset(def, def.m_nPreset, out);
}

void LoadDefinition(WaveformDefinition& def, CLineList& lines)
{
    ResetDefinition(def);
    // Each key takes from its own queue, so the order of the lookups does not matter, and keys
    // that never had a line keep their reset values without a lookup.
    const auto& keys = DefinitionKeys();
    for (const int nKey : lines.KeysWithLines()) {
        const DefinitionKey& key = keys[static_cast<std::size_t>(nKey)];
        if (key.m_nKind == kkPreset)
            continue;
        if (const auto value = lines.Take(nKey))
            StoreDefinitionValue(def, key, *value);
    }
}

DefinitionCount CountDefinitions(const CLineList& lines)
{
    DefinitionCount count;
    bool bFirst = true;
    const auto& keys = DefinitionKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].m_nKind == kkPreset)
            continue; // never read
        const int nLines = static_cast<int>(lines.Count(static_cast<int>(i)));
        count.m_nWhole = bFirst ? nLines : std::min(count.m_nWhole, nLines);
        count.m_nInPart = std::max(count.m_nInPart, nLines);
        bFirst = false;
    }
    return count;
}

void ReadDefinitionLines(CTextReader& reader, CLineList& lines)
{
    std::u16string line;
    while (ReadTextLine(reader, line) != TextLine::end) {
        if (!line.empty())
            lines.Append(line);
    }
}

FileResult ReadDefinitionText(CByteSource& source, CLineList& lines)
{
    // The reader's buffer is large; keep it off the stack.
    auto pReader = std::make_unique<CTextReader>(source);
    if (!pReader->ReadByteOrderMark())
        return pReader->Failed() ? frReadFailed : frNotUnicode;
    CLineList read;
    ReadDefinitionLines(*pReader, read);
    if (pReader->Failed())
        return frReadFailed;
    lines = std::move(read);
    return frOk;
}

FileResult ReadDefinitionFile(const std::filesystem::path& path, CLineList& lines)
{
    const FileHandle pFile = OpenFileToRead(path);
    if (!pFile)
        return frCannotCreate;
    CFileSource source(pFile.get());
    return ReadDefinitionText(source, lines);
}

FileResult SaveDefinitionFile(const std::filesystem::path& path, const WaveformDefinition& def)
{
    CAtomicFile file;
    if (!file.Create(path))
        return frCannotCreate;
    if (!file.Write(DefinitionFileBytes(def)) || !file.Commit())
        return file.Failure();
    return frOk;
}

std::vector<std::uint8_t> DefinitionFileBytes(const WaveformDefinition& def)
{
    std::u16string text;
    SaveDefinition(def, text);
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    return bytes;
}

void AppendUtf16Le(std::vector<std::uint8_t>& bytes, std::u16string_view text)
{
    bytes.reserve(bytes.size() + 2 * text.size());
    for (const char16_t ch : text) {
        bytes.push_back(static_cast<std::uint8_t>(ch & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
}
