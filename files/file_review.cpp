#include "files/file_review.h"

#include "files/definition_file.h"
#include "files/definition_keys.h"
#include "files/export_file.h"
#include "files/file_handle.h"
#include "files/memory_source.h"
#include "files/number_text.h"
#include "files/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

namespace {

// How much of a wrong key or value a message quotes.
constexpr std::size_t kMaxQuotedLength = 40;

constexpr int kLargestChannelMask = 0xFFFF;

// The text as a message may show it: printable ASCII only, shortened, in double quotes.
std::string Quoted(std::u16string_view text)
{
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size() && i < kMaxQuotedLength; ++i)
        quoted.push_back(text[i] >= 0x20 && text[i] < 0x7F ? static_cast<char>(text[i]) : '?');
    if (text.size() > kMaxQuotedLength)
        quoted += "...";
    return quoted + "\"";
}

std::string SectionHeader(int nSection)
{
    return "[Waveform" + std::to_string(nSection) + "]";
}

// Whether the value is sound for its key's kind.
bool IsSoundValue(const DefinitionKey& key, std::u16string_view value)
{
    switch (key.m_nKind) {
    case kkDouble:
    case kkTable:
        return ParseWholeDouble(value).has_value();
    case kkPreset:
    case kkCycles:
        return ParseWholeInt(value).has_value();
    case kkChannelMask:
        if (const auto nMask = ParseWholeInt(value))
            return *nMask >= 0 && *nMask <= kLargestChannelMask;
        return false;
    }
    return false;
}

// What is wrong with a value that is not sound.
std::string ValueProblem(const DefinitionKey& key, std::u16string_view value)
{
    switch (key.m_nKind) {
    case kkDouble:
    case kkTable:
        break;
    case kkPreset:
    case kkCycles:
        return "is not a whole number: " + Quoted(value);
    case kkChannelMask:
        return "is not a channel mask, a whole number 0 ... 65535: " + Quoted(value);
    }
    return "is not a complete, finite decimal number: " + Quoted(value);
}

enum class ProblemKind
{
    missing,
    malformed,
    repeated,
    unknown
};

// Walks the lines once, keeping for each key the line that gave it in the current section.
class CReviewer
{
public:
    CReviewer(bool bExport, FileCompleteness completeness)
        : m_bExport(bExport), m_completeness(completeness), m_arKeyLine(DefinitionKeys().size(), 0)
    {
    }

    void TakeLine(std::size_t nLine, std::u16string_view line);
    void TakeOverlongLine(std::size_t nLine);
    void Finish(std::size_t nLineAfterLast);

    FileReview TakeReview() { return std::move(m_review); }

private:
    void TakeHeader(std::size_t nLine, std::u16string_view line);
    void TakeKeyLine(std::size_t nLine, std::u16string_view line);
    // Counts the keys the section (or the definition file) lacks.
    void CloseSection(std::size_t nLine);
    // Counts the problem; the first in line order is kept with its text. The text is made only
    // then: a file may have thousands of problems, a review reports one.
    template <typename MakeText>
    void Report(ProblemKind kind, std::size_t nLine, std::string_view key, MakeText makeText)
    {
        Count(kind, key);
        if (!m_review.m_firstProblem)
            m_review.m_firstProblem = FileProblem{nLine, std::string(key), makeText()};
    }
    void Count(ProblemKind kind, std::string_view key);
    // The key's index in DefinitionKeys(), or -1 for a text that is no key.
    static int KeyOf(std::u16string_view keyText);

    bool m_bExport;
    FileCompleteness m_completeness;
    std::vector<std::size_t> m_arKeyLine; // 0: not given yet in this section
    std::size_t m_nGiven = 0;             // keys given in this section
    int m_nSection = 0;                   // export file: the last header read, 0 none yet
    FileReview m_review;
};

void CReviewer::Count(ProblemKind kind, std::string_view key)
{
    switch (kind) {
    case ProblemKind::missing:
        if (m_review.m_arMissingKeys.size() < FileReview::kNamesKept)
            m_review.m_arMissingKeys.emplace_back(key);
        ++m_review.m_nMissing;
        break;
    case ProblemKind::malformed:
        if (m_review.m_arMalformedKeys.size() < FileReview::kNamesKept)
            m_review.m_arMalformedKeys.emplace_back(key);
        ++m_review.m_nMalformed;
        break;
    case ProblemKind::repeated:
        ++m_review.m_nRepeated;
        break;
    case ProblemKind::unknown:
        ++m_review.m_nUnknown;
        break;
    }
}

int CReviewer::KeyOf(std::u16string_view keyText)
{
    char name[64];
    if (keyText.size() > LongestDefinitionKey() || keyText.size() > sizeof name)
        return -1;
    for (std::size_t i = 0; i < keyText.size(); ++i) {
        if (keyText[i] > 0x7F)
            return -1;
        name[i] = static_cast<char>(keyText[i]);
    }
    return FindDefinitionKey(std::string_view(name, keyText.size()));
}

void CReviewer::TakeLine(std::size_t nLine, std::u16string_view line)
{
    if (line.empty())
        return; // blank lines are skipped
    if (line.front() == u'[')
        TakeHeader(nLine, line);
    else
        TakeKeyLine(nLine, line);
}

void CReviewer::TakeOverlongLine(std::size_t nLine)
{
    Report(ProblemKind::unknown, nLine, {}, [] {
        return "the line is longer than " + std::to_string(kMaxLineChars) + " characters";
    });
}

void CReviewer::TakeHeader(std::size_t nLine, std::u16string_view line)
{
    if (!m_bExport) {
        Report(ProblemKind::unknown, nLine, {}, [&] {
            return Quoted(line) +
                   " is a section header: a definition file has none (an export file?)";
        });
        return;
    }
    if (m_nSection == kExportPresetCount) {
        Report(ProblemKind::unknown, nLine, {}, [&] {
            return Quoted(line) + " follows the seventh section; an export file holds seven";
        });
        return;
    }
    const std::string strExpected = SectionHeader(m_nSection + 1);
    if (line != std::u16string(strExpected.begin(), strExpected.end())) {
        Report(ProblemKind::unknown, nLine, strExpected,
               [&] { return Quoted(line) + " where " + strExpected + " belongs"; });
        return;
    }
    if (m_nSection > 0)
        CloseSection(nLine);
    ++m_nSection;
    std::fill(m_arKeyLine.begin(), m_arKeyLine.end(), 0);
    m_nGiven = 0;
}

void CReviewer::TakeKeyLine(std::size_t nLine, std::u16string_view line)
{
    const std::size_t nEquals = line.find(u'=');
    if (nEquals == std::u16string_view::npos) {
        Report(ProblemKind::unknown, nLine, {},
               [&] { return Quoted(line) + " is no key=value line"; });
        return;
    }
    const std::u16string_view keyText = line.substr(0, nEquals);
    const int nKey = KeyOf(keyText);
    if (nKey < 0) {
        Report(ProblemKind::unknown, nLine, {}, [&] { return "unknown key " + Quoted(keyText); });
        return;
    }
    const DefinitionKey& key = DefinitionKeys()[static_cast<std::size_t>(nKey)];
    const std::string& strKey = key.m_strName;
    if (m_bExport && m_nSection == 0) {
        Report(ProblemKind::unknown, nLine, strKey,
               [&] { return strKey + " stands before the first section, " + SectionHeader(1); });
        return;
    }
    std::size_t& nFirstLine = m_arKeyLine[static_cast<std::size_t>(nKey)];
    if (nFirstLine != 0) {
        Report(ProblemKind::repeated, nLine, strKey, [&] {
            return strKey + " is given again (first on line " + std::to_string(nFirstLine) + ")";
        });
        return;
    }
    nFirstLine = nLine;
    ++m_nGiven;
    const std::u16string_view value = line.substr(nEquals + 1);
    if (!IsSoundValue(key, value))
        Report(ProblemKind::malformed, nLine, strKey,
               [&] { return strKey + " " + ValueProblem(key, value); });
}

void CReviewer::CloseSection(std::size_t nLine)
{
    if (m_completeness == FileCompleteness::partial)
        return;
    const auto& keys = DefinitionKeys();
    std::size_t nMissing = keys.size() - m_nGiven;
    // Once the first problem and the names are kept, the rest is only counted.
    for (std::size_t i = 0; i < keys.size() && nMissing > 0; ++i) {
        if (m_review.m_firstProblem && m_review.m_arMissingKeys.size() >= FileReview::kNamesKept) {
            m_review.m_nMissing += nMissing;
            return;
        }
        if (m_arKeyLine[i] != 0)
            continue;
        Report(ProblemKind::missing, nLine, keys[i].m_strName, [&] {
            return keys[i].m_strName + " is missing" +
                   (m_bExport ? " from " + SectionHeader(m_nSection) : std::string());
        });
        --nMissing;
    }
}

void CReviewer::Finish(std::size_t nLineAfterLast)
{
    if (!m_bExport) {
        CloseSection(nLineAfterLast);
        return;
    }
    if (m_nSection > 0)
        CloseSection(nLineAfterLast);
    if (m_completeness == FileCompleteness::partial)
        return;
    for (int nSection = m_nSection + 1; nSection <= kExportPresetCount; ++nSection) {
        const std::string strHeader = SectionHeader(nSection);
        Report(ProblemKind::missing, nLineAfterLast, strHeader,
               [&] { return "the file ends without section " + strHeader; });
    }
}

FileReview Review(CByteSource& source, bool bExport, FileCompleteness completeness)
{
    // The reader's buffer is large; keep it off the stack.
    auto pReader = std::make_unique<CTextReader>(source);
    CReviewer reviewer(bExport, completeness);
    std::u16string line;
    std::size_t nLine = 1;
    bool bInPieces = false;
    for (;;) {
        const TextLine kind = ReadTextLine(*pReader, line);
        if (kind == TextLine::end)
            break;
        if (kind == TextLine::piece) {
            if (!bInPieces)
                reviewer.TakeOverlongLine(nLine);
            bInPieces = true;
            continue;
        }
        if (!bInPieces)
            reviewer.TakeLine(nLine, line);
        bInPieces = false;
        ++nLine;
    }
    reviewer.Finish(nLine);
    return reviewer.TakeReview();
}

std::string KeyList(const std::vector<std::string>& names, std::size_t nCount)
{
    std::string text = " (";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    return text + (nCount > names.size() ? ", ...)" : ")");
}

std::string Counted(std::size_t nCount, const char* pszOne, const char* pszMany)
{
    return std::to_string(nCount) + " " + (nCount == 1 ? pszOne : pszMany);
}

} // namespace

std::string FileProblem::Text() const
{
    return "line " + std::to_string(m_nLine) + ": " + m_strWhat;
}

std::string FileReview::Summary() const
{
    std::string text;
    if (m_nMissing > 0)
        text += Counted(m_nMissing, "key was missing", "keys were missing") +
                KeyList(m_arMissingKeys, m_nMissing) + " and kept the reset value. ";
    if (m_nMalformed > 0)
        text += (m_nMalformed == 1
                     ? std::string("1 value was no complete number")
                     : std::to_string(m_nMalformed) + " values were no complete numbers") +
                KeyList(m_arMalformedKeys, m_nMalformed) +
                (m_nMalformed == 1 ? " and read as far as it went. "
                                   : " and read as far as they went. ");
    if (m_nRepeated > 0)
        text += Counted(m_nRepeated, "key was given again", "keys were given again") +
                "; the first line counts. ";
    if (m_nUnknown > 0)
        text += Counted(m_nUnknown, "line was", "lines were") + " not understood and skipped. ";
    if (m_firstProblem)
        text += "First: " + m_firstProblem->Text() + ".";
    return text;
}

FileReview ReviewDefinitionText(CByteSource& source, FileCompleteness completeness)
{
    return Review(source, false, completeness);
}

FileReview ReviewExportText(CByteSource& source, FileCompleteness completeness)
{
    return Review(source, true, completeness);
}

FileReview ReviewFileBytes(std::span<const std::uint8_t> bytes, bool bExport,
                           FileCompleteness completeness)
{
    constexpr std::size_t kByteOrderMarkSize = 2;
    CMemorySource text(bytes.subspan(std::min(kByteOrderMarkSize, bytes.size())));
    return Review(text, bExport, completeness);
}

FileResult ReadReviewedText(std::span<const std::uint8_t> bytes, bool bExport,
                            FileCompleteness completeness, CLineList& lines, FileReview& review)
{
    CMemorySource source(bytes);
    if (const FileResult nResult = ReadDefinitionText(source, lines); nResult != frOk)
        return nResult;
    review = ReviewFileBytes(bytes, bExport, completeness);
    return frOk;
}

FileResult ReadDefinitionFileBytes(const std::filesystem::path& path,
                                   std::vector<std::uint8_t>& bytes)
{
    const FileHandle pFile = OpenFileToRead(path);
    if (!pFile)
        return frCannotCreate;
    std::vector<std::uint8_t> buffer(64 * 1024);
    bytes.resize(2);
    if (std::fread(bytes.data(), 1, 2, pFile.get()) != 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
        return std::ferror(pFile.get()) ? frReadFailed : frNotUnicode;
    std::size_t nRead = 0;
    while ((nRead = std::fread(buffer.data(), 1, buffer.size(), pFile.get())) > 0) {
        if (bytes.size() + nRead > kMaxDefinitionFileBytes)
            return frTooLarge;
        bytes.insert(bytes.end(), buffer.begin(),
                     buffer.begin() + static_cast<std::ptrdiff_t>(nRead));
    }
    return std::ferror(pFile.get()) ? frReadFailed : frOk;
}

FileResult ReadReviewedFile(const std::filesystem::path& path, bool bExport,
                            FileCompleteness completeness, CLineList& lines, FileReview& review)
{
    std::vector<std::uint8_t> bytes;
    if (const FileResult nResult = ReadDefinitionFileBytes(path, bytes); nResult != frOk)
        return nResult;
    return ReadReviewedText(bytes, bExport, completeness, lines, review);
}
