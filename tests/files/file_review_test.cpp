// The strict reading of definition and export files: what a clean file is, and the first
// problem (line, key, what) of a file that is not.
#include "definition_test_support.h"
#include "files/definition_file.h"
#include "files/definition_keys.h"
#include "files/export_file.h"
#include "files/file_review.h"
#include "files/memory_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Widens each byte to one char16_t, which is right only for ASCII text.
std::u16string U16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// This is the definition text exactly as SaveDefinition writes it: one key=value line per key,
// ended by CR LF, which WithLine relies on.
std::u16string SavedText(const WaveformDefinition& def)
{
    std::u16string text;
    SaveDefinition(def, text);
    return text;
}

// The sections start at -100, -200, ..., so every preset's values differ.
std::u16string ExportText()
{
    std::u16string text;
    for (int nPreset = 1; nPreset <= kExportPresetCount; ++nPreset)
        AppendExportSection(text, nPreset, DistinctDefinition(-100.0 * nPreset));
    return text;
}

// The text is encoded as UTF-16LE without a byte-order mark and reviewed from memory, whole by
// default.
FileReview Reviewed(std::u16string_view text, bool bExport,
                    FileCompleteness completeness = FileCompleteness::whole)
{
    std::vector<std::uint8_t> bytes;
    AppendUtf16Le(bytes, text);
    CMemorySource source(bytes);
    return bExport ? ReviewExportText(source, completeness)
                   : ReviewDefinitionText(source, completeness);
}

// The line number of a key in a definition file as Save writes it.
std::size_t LineOf(const char* pszKey)
{
    return static_cast<std::size_t>(FindDefinitionKey(pszKey)) + 1;
}

// The text with the first line that begins with key "=" replaced (removed when empty).
std::u16string WithLine(std::u16string text, const char* pszKey, std::u16string_view line)
{
    // Only the first match of "key=" is touched. The replaced span runs through that line's CR LF,
    // so an empty replacement removes the line entirely.
    const std::u16string start = U16(std::string(pszKey) + "=");
    const std::size_t nStart = text.find(start);
    EXPECT_NE(nStart, std::u16string::npos) << pszKey;
    const std::size_t nEnd = text.find(u"\r\n", nStart) + 2;
    text.replace(nStart, nEnd - nStart, line.empty() ? u"" : std::u16string(line) + u"\r\n");
    return text;
}

// Each CR LF becomes end. Text after the last CR LF is dropped, because only ended lines are
// copied. With end "\r\n\r\n", every line is followed by a blank line.
std::u16string WithLineEnds(std::u16string_view crLfText, std::u16string_view end)
{
    std::u16string text;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = crLfText.find(u"\r\n", nStart)) != std::u16string_view::npos;
         nStart = nEnd + 2)
        text += std::u16string(crLfText.substr(nStart, nEnd - nStart)) + std::u16string(end);
    return text;
}

TEST(FileReview, FilesTheSystemWritesAreCleanWithAnyLineEnd)
{
    for (const std::u16string end : {u"\r\n", u"\n", u"\r", u"\r\n\r\n"}) {
        const FileReview definition =
            Reviewed(WithLineEnds(SavedText(DistinctDefinition()), end), false);
        // gtest streams the message only on failure, so m_firstProblem is dereferenced only when a
        // problem exists.
        EXPECT_TRUE(definition.IsClean()) << definition.m_firstProblem->Text();
        const FileReview exported = Reviewed(WithLineEnds(ExportText(), end), true);
        EXPECT_TRUE(exported.IsClean()) << exported.m_firstProblem->Text();
        EXPECT_EQ(exported.Summary(), "");
    }
}

TEST(FileReview, FirstProblemOfADefinitionNamesLineAndKey)
{
    const std::u16string saved = SavedText(WaveformDefinition());
    // A missing key is reported one past the file's last line, at kDefinitionLineCount, because
    // removing one line leaves kDefinitionLineCount - 1. A repeated key is reported on the
    // appended line, kDefinitionLineCount + 1. Lines that name no known key give an empty
    // m_strKey.
    const struct
    {
        std::u16string strText;
        std::size_t nLine;
        std::string strKey;
        std::string strWhat;
    } cases[] = {
        {WithLine(saved, "m_fFrequency", u"m_fFrequency=nan"), LineOf("m_fFrequency"),
         "m_fFrequency", "m_fFrequency is not a complete, finite decimal number: \"nan\""},
        {WithLine(saved, "m_fFrequency", u"m_fFrequency=5O.0"), LineOf("m_fFrequency"),
         "m_fFrequency", "m_fFrequency is not a complete, finite decimal number: \"5O.0\""},
        {WithLine(saved, "m_fFrequency", u"m_fFrequency=1e999"), LineOf("m_fFrequency"),
         "m_fFrequency", "m_fFrequency is not a complete, finite decimal number: \"1e999\""},
        {WithLine(saved, "m_fNormalScale705", u"m_fNormalScale705="), LineOf("m_fNormalScale705"),
         "m_fNormalScale705", "m_fNormalScale705 is not a complete, finite decimal number: \"\""},
        {WithLine(saved, "m_nTransientCycles", u"m_nTransientCycles=1.5"),
         LineOf("m_nTransientCycles"), "m_nTransientCycles",
         "m_nTransientCycles is not a whole number: \"1.5\""},
        {WithLine(saved, "m_wSubcycleChannelMask", u"m_wSubcycleChannelMask=65541"),
         LineOf("m_wSubcycleChannelMask"), "m_wSubcycleChannelMask",
         "m_wSubcycleChannelMask is not a channel mask, a whole number 0 ... 65535: \"65541\""},
        // A repeated key: the later line is the offending one.
        {saved + u"m_fV12Angle=125.000000\r\n", kDefinitionLineCount + 1, "m_fV12Angle",
         "m_fV12Angle is given again (first on line " + std::to_string(LineOf("m_fV12Angle")) +
             ")"},
        // What the file lacks is found at its end.
        {WithLine(saved, "m_fSubcycleDecay", u""), kDefinitionLineCount, "m_fSubcycleDecay",
         "m_fSubcycleDecay is missing"},
        {u"m_fFrequncy=50\r\n" + saved, 1, "", "unknown key \"m_fFrequncy\""},
        {u"m_fFrequency 50\r\n" + saved, 1, "", "\"m_fFrequency 50\" is no key=value line"},
        {u"[Waveform1]\r\n" + saved, 1, "",
         "\"[Waveform1]\" is a section header: a definition file has none (an export file?)"},
        {std::u16string(2000, u'x') + u"\r\n" + saved, 1, "",
         "the line is longer than 1022 characters"},
    };
    // ASSERT_TRUE leaves the whole test at the first case that finds no problem.
    for (const auto& c : cases) {
        const FileReview review = Reviewed(c.strText, false);
        ASSERT_TRUE(review.m_firstProblem) << c.strWhat;
        EXPECT_EQ(review.m_firstProblem->m_nLine, c.nLine) << c.strWhat;
        EXPECT_EQ(review.m_firstProblem->m_strKey, c.strKey) << c.strWhat;
        EXPECT_EQ(review.m_firstProblem->m_strWhat, c.strWhat);
    }
    // Blank lines count as lines for the numbers.
    const FileReview blank =
        Reviewed(u"\n\n" + WithLine(saved, "m_fV12Angle", u"m_fV12Angle=x"), false);
    // The two leading blank lines push the problem two lines down.
    ASSERT_TRUE(blank.m_firstProblem);
    EXPECT_EQ(blank.m_firstProblem->Text(),
              "line " + std::to_string(LineOf("m_fV12Angle") + 2) +
                  ": m_fV12Angle is not a complete, finite decimal number: \"x\"");
}

TEST(FileReview, ExportFileNeedsSevenCompleteSectionsInOrder)
{
    const std::u16string whole = ExportText();
    // A section's lines: its header plus one line per key.
    const std::size_t nSection = kDefinitionLineCount + 1;
    // Cut after the third section's header: the file ends in the middle.
    const std::u16string cut = whole.substr(0, whole.find(u"[Waveform4]"));
    std::u16string swapped = whole;
    // 11 is the length of "[Waveform2]". Its header is on line nSection + 1.
    swapped.replace(swapped.find(u"[Waveform2]"), 11, u"[Waveform3]");
    // With m_fFrequency removed, section 1 has nSection - 1 lines, so line nSection is the next
    // header, where the lack is found.
    const struct
    {
        std::u16string strText;
        std::size_t nLine;
        std::string strWhat;
    } cases[] = {
        {cut, 3 * nSection + 1, "the file ends without section [Waveform4]"},
        {WithLine(whole, "m_fFrequency", u""), nSection,
         "m_fFrequency is missing from [Waveform1]"},
        {swapped, nSection + 1, "\"[Waveform3]\" where [Waveform2] belongs"},
        {u"m_fFrequency=50\r\n" + whole, 1,
         "m_fFrequency stands before the first section, [Waveform1]"},
        {whole + u"[Waveform8]\r\n", 7 * nSection + 1,
         "\"[Waveform8]\" follows the seventh section; an export file holds seven"},
        // Nothing after the byte-order mark.
        {u"", 1, "the file ends without section [Waveform1]"},
    };
    for (const auto& c : cases) {
        const FileReview review = Reviewed(c.strText, true);
        ASSERT_TRUE(review.m_firstProblem) << c.strWhat;
        EXPECT_EQ(review.m_firstProblem->m_nLine, c.nLine) << c.strWhat;
        EXPECT_EQ(review.m_firstProblem->m_strWhat, c.strWhat);
    }
}

TEST(FileReview, PartialFilesMayLackKeysButNotHoldBadValues)
{
    const std::u16string whole = ExportText();
    // The search starts at position 100, which is within the first section, so the cut falls
    // before a key line and the text ends inside a section.
    const std::u16string cut = whole.substr(0, whole.find(u"m_fNormalScale000", 100));
    // A partial file may lack keys and whole sections and still be clean.
    EXPECT_TRUE(Reviewed(cut, true, FileCompleteness::partial).IsClean());
    EXPECT_TRUE(Reviewed(u"m_fV12Angle=10\r\n", false, FileCompleteness::partial).IsClean());

    const FileReview bad =
        Reviewed(u"m_fV12Angle=10\r\nm_fV12Angle=11\r\n", false, FileCompleteness::partial);
    ASSERT_TRUE(bad.m_firstProblem);
    // A repeated key stays a problem even in a partial file.
    EXPECT_EQ(bad.m_firstProblem->Text(), "line 2: m_fV12Angle is given again (first on line 1)");
}

TEST(FileReview, SummaryCountsEachKindAndNamesTheFirstFewKeys)
{
    // The case holds seven missing keys, one bad number, one repeat and one unknown line. The
    // summary names only the first five missing keys and then "...".
    std::u16string text = SavedText(WaveformDefinition());
    for (const char* pszKey : {"m_fV12Angle", "m_fV23Angle", "m_fVI1Angle", "m_fVI2Angle",
                               "m_fVI3Angle", "m_fV1NAngle", "m_fFrequency"})
        text = WithLine(text, pszKey, u"");
    // The seven removed keys all stand before m_fSubcycleDelay, which is why its reported line is
    // LineOf - 7.
    text = WithLine(text, "m_fSubcycleDelay", u"m_fSubcycleDelay=5O.0");
    text += u"m_fSubcycleDecay=1\r\nnonsense\r\n";
    const FileReview review = Reviewed(text, false);
    EXPECT_EQ(review.m_nMissing, 7u);
    EXPECT_EQ(review.m_nMalformed, 1u);
    EXPECT_EQ(review.m_nRepeated, 1u);
    EXPECT_EQ(review.m_nUnknown, 1u);
    EXPECT_EQ(review.Summary(),
              "7 keys were missing (m_fV12Angle, m_fV23Angle, m_fVI1Angle, m_fVI2Angle, "
              "m_fVI3Angle, ...) and kept the reset value. 1 value was no complete number "
              "(m_fSubcycleDelay) and read as far as it went. 1 key was given again; the first "
              "line counts. 1 line was not understood and skipped. First: line " +
                  std::to_string(LineOf("m_fSubcycleDelay") - 7) +
                  ": m_fSubcycleDelay is not a complete, finite decimal number: \"5O.0\".");
}

using ReadReviewedFileTest = TempFolder;

// Read whole into memory, a file must end: one that is no definition file is refused at its
// first bytes (a device such as /dev/zero never ends), and one larger than any definition or
// export file is not read to its end.
TEST_F(ReadReviewedFileTest, AFileThatCannotBeADefinitionFileIsNotReadToItsEnd)
{
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, SavedText(WaveformDefinition()));
    WriteBytes(m_strFolder / "whole.ini", bytes);
    // The padding is 0x20 bytes. huge.ini is one byte over kMaxDefinitionFileBytes and largest.ini
    // is exactly at it, so the limit is inclusive.
    bytes.resize(kMaxDefinitionFileBytes + 1, 0x20);
    WriteBytes(m_strFolder / "huge.ini", bytes);
    bytes.resize(kMaxDefinitionFileBytes);
    WriteBytes(m_strFolder / "largest.ini", bytes);

    // /dev/zero starts with no FF FE mark, so it is refused at once with frNotUnicode and is never
    // read to its endless end. A missing file and a folder both give frCannotCreate.
    const struct
    {
        std::filesystem::path path;
        FileResult result;
    } cases[] = {
        {m_strFolder / "whole.ini", frOk},
        {m_strFolder / "largest.ini", frOk},
        {m_strFolder / "huge.ini", frTooLarge},
#ifdef __unix__
        {"/dev/zero", frNotUnicode},
#endif
        {m_strFolder / "missing.ini", frCannotCreate},
        {m_strFolder, frCannotCreate},
    };
    for (const auto& c : cases) {
        CLineList lines;
        FileReview review;
        // Each case gets a fresh line list and review, so nothing carries over between files.
        EXPECT_EQ(ReadReviewedFile(c.path, false, FileCompleteness::whole, lines, review), c.result)
            << c.path;
    }
}

} // namespace
