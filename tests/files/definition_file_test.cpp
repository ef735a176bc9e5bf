#include "definition_test_support.h"
#include "files/definition_file.h"
#include "files/memory_source.h"

#include "support/decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <iterator>
#include <locale>
#include <random>
#include <string>
#include <vector>

namespace {

std::u16string U16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::vector<std::u16string> SplitCrLf(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = text.find(u"\r\n", nStart)) != std::u16string_view::npos;
         nStart = nEnd + 2)
        lines.emplace_back(text.substr(nStart, nEnd - nStart));
    EXPECT_EQ(nStart, text.size()) << "text after the last CR LF";
    return lines;
}

std::vector<std::uint8_t> FileBytes(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    return bytes;
}

FileResult ReadText(std::u16string_view text, CLineList& lines)
{
    const auto bytes = FileBytes(text);
    CMemorySource source(bytes);
    return ReadDefinitionText(source, lines);
}

WaveformDefinition LoadText(std::u16string_view text)
{
    CLineList lines;
    EXPECT_EQ(ReadText(text, lines), frOk);
    WaveformDefinition def;
    LoadDefinition(def, lines);
    return def;
}

std::u16string SavedText(const WaveformDefinition& def)
{
    std::u16string text;
    SaveDefinition(def, text);
    return text;
}

using DefinitionFile = TempFolder;

} // namespace

TEST(DefinitionText, FreshDefinitionGivesTheLinesInFileOrder)
{
    const auto lines = SplitCrLf(SavedText(WaveformDefinition()));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDefinitionLineCount));
    const struct
    {
        int nLine; // counted from 1
        const char* pszText;
    } expected[] = {
        {1, "m_fV12Angle=120.000000"},
        {6, "m_fV1NAngle=0.000000"},
        {7, "m_fTransientV12Angle=120.000000"},
        {12, "m_fFrequency=60.000000"},
        {13, "m_nPreset=-1"},
        {14, "m_nTransientCycles=1"},
        {15, "m_fSubcycleFrequency=1000.000000"},
        {17, "m_fSubcycleDuration=0.500000"},
        {18, "m_fSubcycleDelay=3.500000"},
        {20, "m_wSubcycleChannelMask=0"},
        {21, "m_fNormalScale000=100.000000"},
        {22, "m_fNormalScale001=0.000000"},
        {85, "m_fNormalScale100=100.000000"},
        {213, "m_fNormalScale300=0.000000"},
        {532, "m_fNormalScale763=0.000000"},
        {533, "m_fNormalPhase000=0.000000"},
        {1045, "m_fTransientScale000=100.000000"},
        {1557, "m_fTransientPhase000=0.000000"},
        {2068, "m_fTransientPhase763=0.000000"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(lines[e.nLine - 1], U16(e.pszText)) << "line " << e.nLine;
    for (const auto& line : lines)
        EXPECT_EQ(line.find_first_of(u" \t"), std::u16string::npos);
}

TEST(DefinitionText, ValuesAreWrittenWithTheirFormats)
{
    WaveformDefinition def;
    def.m_fV23Angle = -30.5;
    def.m_nPreset = 7;
    def.m_nTransientCycles = -3;
    def.m_wSubcycleChannelMask = 0xFFFF;
    def.m_fNormalScale[7][63] = 1.0 / 3.0;
    def.m_fTransientV1NAngle = 45.0; // not in the file
    const auto lines = SplitCrLf(SavedText(def));
    EXPECT_EQ(lines[1], u"m_fV23Angle=-30.500000");
    EXPECT_EQ(lines[12], u"m_nPreset=7");
    EXPECT_EQ(lines[13], u"m_nTransientCycles=-3");
    EXPECT_EQ(lines[19], u"m_wSubcycleChannelMask=65535");
    EXPECT_EQ(lines[531], u"m_fNormalScale763=0.333333");
    EXPECT_EQ(SavedText(WaveformDefinition()).find(u"45.0"), std::u16string::npos);
}

TEST(DefinitionText, RoundTripKeepsEveryFileFieldToSixDecimals)
{
    WaveformDefinition saved = DistinctDefinition();
    saved.m_fTransientV1NAngle = 45.0;
    saved.m_fNormalLevel = 80.0;
    saved.m_nPreset = 4;
    WaveformDefinition loaded;
    loaded.m_nPreset = 2;
    loaded.m_fNormalLevel = 90.0;
    CLineList lines;
    ASSERT_EQ(ReadText(SavedText(saved), lines), frOk);
    LoadDefinition(loaded, lines);
    ExpectFileFieldsEqual(loaded, saved);
    EXPECT_EQ(loaded.m_fTransientV1NAngle, 0.0);
    EXPECT_EQ(loaded.m_nPreset, 2);         // the file's m_nPreset is never read
    EXPECT_EQ(loaded.m_fNormalLevel, 90.0); // levels are not in the file
    EXPECT_EQ(lines.Count(), 1u);           // only the m_nPreset line is left

    // A value with more than six decimals comes back rounded to six.
    saved.m_fFrequency = 50.0 + 1.0 / 3.0;
    EXPECT_EQ(LoadText(SavedText(saved)).m_fFrequency, 50.333333);
}

TEST(DefinitionText, LinesInAnyOrderLoadTheSame)
{
    const WaveformDefinition saved = DistinctDefinition();
    auto lines = SplitCrLf(SavedText(saved));
    std::shuffle(lines.begin(), lines.end(), std::mt19937(12345));
    std::reverse(lines.begin(), lines.begin() + 1000);
    std::u16string text;
    for (const auto& line : lines)
        text += line + u"\r\n";
    ExpectFileFieldsEqual(LoadText(text), saved);
}

TEST(DefinitionText, ContentIsTakenLeniently)
{
    const WaveformDefinition fresh;
    const struct
    {
        const char16_t* pszText;
        double WaveformDefinition::*pField;
        double fValue;
    } doubles[] = {
        {u"m_fV12Angle=5\r\nm_fV12Angle=6\r\n", &WaveformDefinition::m_fV12Angle, 5.0},
        {u"m_fV12Angle=\t 7.5\r\n", &WaveformDefinition::m_fV12Angle, 7.5},
        {u"m_fV12Angle =7.5\r\n", &WaveformDefinition::m_fV12Angle, 120.0},
        {u"m_fV12Angle=abc\r\n", &WaveformDefinition::m_fV12Angle, 0.0},
        {u"m_fV12Angle=12.5 degrees\r\n", &WaveformDefinition::m_fV12Angle, 12.5},
        {u"[Waveform1]\r\nm_fV12Angle=1\r\nm_fV1NAngle=2\r\n", &WaveformDefinition::m_fV1NAngle,
         2.0},
        {u"m_fTransientV1NAngle=30\r\n", &WaveformDefinition::m_fTransientV1NAngle, 0.0},
        {u"m_fFrequency=-1e6\r\n", &WaveformDefinition::m_fFrequency, -1e6},
        // Blank lines are skipped; the lines below them are read.
        {u"m_fV23Angle=1\r\n\r\nm_fFrequency=50\r\n", &WaveformDefinition::m_fFrequency, 50.0},
        {u"\n\r\n\rm_fFrequency=45\n\n", &WaveformDefinition::m_fFrequency, 45.0},
    };
    for (const auto& c : doubles)
        EXPECT_EQ(LoadText(c.pszText).*c.pField, c.fValue)
            << std::string(c.pszText, c.pszText + std::char_traits<char16_t>::length(c.pszText));

    EXPECT_EQ(LoadText(u"m_wSubcycleChannelMask=65536\r\n").m_wSubcycleChannelMask, 0);
    EXPECT_EQ(LoadText(u"m_wSubcycleChannelMask=65541\r\n").m_wSubcycleChannelMask, 5);
    EXPECT_EQ(LoadText(u"m_wSubcycleChannelMask=-1\r\n").m_wSubcycleChannelMask, 0xFFFF);
    EXPECT_EQ(LoadText(u"m_nTransientCycles= 3.9\r\n").m_nTransientCycles, 3);
    EXPECT_EQ(LoadText(u"m_nPreset=7\r\n").m_nPreset, fresh.m_nPreset);
    EXPECT_EQ(LoadText(u"m_fNormalScale705=-12.25\r\n").m_fNormalScale[7][5], -12.25);
}

TEST(DefinitionText, LoadResetsFieldsTheFileLacks)
{
    CLineList lines;
    ASSERT_EQ(ReadText(u"m_fVI2Angle=10\r\n", lines), frOk);
    WaveformDefinition def = DistinctDefinition();
    def.m_fTransientV1NAngle = 33.0;
    LoadDefinition(def, lines);
    WaveformDefinition expected;
    expected.m_fVI2Angle = 10.0;
    ExpectFileFieldsEqual(def, expected);
    EXPECT_EQ(def.m_fTransientV1NAngle, 0.0);
}

TEST(DefinitionText, EveryLineEndLoadsTheWholeFile)
{
    const WaveformDefinition saved = DistinctDefinition();
    const std::u16string crLf = SavedText(saved);
    for (const std::u16string end : {u"\n", u"\r", u"\r\n\r\n", u"\n\n\n"}) {
        std::u16string text;
        for (const auto& line : SplitCrLf(crLf))
            text += line + end;
        CLineList lines;
        ASSERT_EQ(ReadText(text, lines), frOk);
        EXPECT_EQ(lines.Count(), static_cast<std::size_t>(kDefinitionLineCount));
        WaveformDefinition def;
        LoadDefinition(def, lines);
        ExpectFileFieldsEqual(def, saved);
    }
}

TEST(DefinitionText, MissingOrWrongByteOrderMarkIsRefused)
{
    CLineList lines;
    lines.Append(u"m_fV12Angle=1");
    const std::vector<std::vector<std::uint8_t>> files = {
        {}, {0xFF}, {0xFE, 0xFF, 'm', 0}, {'m', 0, '_', 0}, {0xEF, 0xBB, 0xBF, 'm'}};
    for (const auto& bytes : files) {
        CMemorySource source(bytes);
        EXPECT_EQ(ReadDefinitionText(source, lines), frNotUnicode) << bytes.size();
    }
    EXPECT_EQ(lines.Count(), 1u); // the list is left as it was
    EXPECT_STREQ(FileResultMessage(frNotUnicode), "Waveform definition file is not a Uncode file.");
}

TEST(DefinitionText, ReadErrorPartWayLeavesTheListAsItWas)
{
    // Hands out the mark and part of a line, then reports a failing disk.
    class FailingSource : public CByteSource
    {
    public:
        std::size_t Read(std::uint8_t* pBuffer, std::size_t nSize) override
        {
            static const std::uint8_t kStart[] = {0xFF, 0xFE, 'm', 0, '_', 0};
            if (m_bDone || nSize < sizeof kStart)
                return 0;
            m_bDone = true;
            std::copy(std::begin(kStart), std::end(kStart), pBuffer);
            return sizeof kStart;
        }
        bool Failed() const override { return m_bDone; }

    private:
        bool m_bDone = false;
    };
    FailingSource source;
    CLineList lines;
    lines.Append(u"m_fV12Angle=1");
    EXPECT_EQ(ReadDefinitionText(source, lines), frReadFailed);
    EXPECT_EQ(lines.Count(), 1u);
    EXPECT_STREQ(FileResultMessage(frReadFailed), "Unable to read the specified file.");
}

TEST(DefinitionText, NumbersIgnoreTheCppGlobalLocale)
{
    struct DecimalComma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale(), new DecimalComma));
    WaveformDefinition def;
    def.m_fFrequency = 1234.5;
    const auto lines = SplitCrLf(SavedText(def));
    const WaveformDefinition loaded = LoadText(SavedText(def));
    std::locale::global(previous);
    EXPECT_EQ(lines[0], u"m_fV12Angle=120.000000");
    EXPECT_EQ(lines[11], u"m_fFrequency=1234.500000");
    EXPECT_EQ(loaded.m_fFrequency, 1234.5);
}

TEST(DefinitionText, NumbersIgnoreADecimalCommaProcessLocale)
{
    CDecimalCommaLocale comma;
    const char* pszComma = comma.Name();
    if (!pszComma)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    WaveformDefinition def;
    def.m_fFrequency = 50.25;
    const std::u16string text = SavedText(def);
    const WaveformDefinition loaded = LoadText(text);
    comma.Restore();
    EXPECT_EQ(SplitCrLf(text)[0], u"m_fV12Angle=120.000000") << pszComma;
    EXPECT_EQ(loaded.m_fFrequency, 50.25);
}

TEST(DefinitionText, BadInputStaysBounded)
{
    // Binary garbage of odd length.
    std::mt19937 random(7);
    std::vector<std::uint8_t> garbage = {0xFF, 0xFE};
    for (int i = 0; i < 1'000'001; ++i)
        garbage.push_back(static_cast<std::uint8_t>(random()));
    CLineList lines;
    CMemorySource garbageSource(garbage);
    EXPECT_EQ(ReadDefinitionText(garbageSource, lines), frOk);
    WaveformDefinition def;
    LoadDefinition(def, lines);

    // One line of a million characters followed by a key: the key is found only where a piece
    // begins, and the line takes a bounded number of pieces.
    const std::u16string longLine = std::u16string(1'000'000, u'7') + u"m_fV12Angle=5\r\n";
    ASSERT_EQ(ReadText(longLine, lines), frOk);
    EXPECT_EQ(lines.Count(), (1'000'000 + 14) / kMaxLineChars + 1);

    // A key repeated thousands of times: successive loads walk through the repeats in order.
    std::u16string repeated;
    for (int i = 0; i < 5000; ++i)
        repeated += u"m_fV12Angle=" + U16(std::to_string(i)) + u"\r\n";
    ASSERT_EQ(ReadText(repeated, lines), frOk);
    for (int i = 0; i < 5000; i += 1) {
        LoadDefinition(def, lines);
        ASSERT_EQ(def.m_fV12Angle, i);
    }
    LoadDefinition(def, lines);
    EXPECT_EQ(def.m_fV12Angle, 120.0);
    EXPECT_EQ(lines.Count(), 0u);
}

TEST_F(DefinitionFile, SaveWritesTheMarkAndTheLines)
{
    const auto path = m_strFolder / "fresh.ini";
    ASSERT_EQ(SaveDefinitionFile(path, WaveformDefinition()), frOk);
    const auto bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6),
              (std::vector<std::uint8_t>{0xFF, 0xFE, 'm', 0, '_', 0}));
    EXPECT_EQ(bytes, FileBytes(SavedText(WaveformDefinition())));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_strFolder),
                            std::filesystem::directory_iterator()),
              1); // no temporary file left beside it

    CLineList lines;
    ASSERT_EQ(ReadDefinitionFile(path, lines), frOk);
    EXPECT_EQ(lines.Count(), static_cast<std::size_t>(kDefinitionLineCount));
}

TEST_F(DefinitionFile, FailuresBringTheOperatorsMessages)
{
    CLineList lines;
    EXPECT_EQ(ReadDefinitionFile(m_strFolder / "missing.ini", lines), frCannotCreate);
    EXPECT_EQ(ReadDefinitionFile(m_strFolder, lines), frCannotCreate);
    WriteBytes(m_strFolder / "ansi.ini", {'m', '_', 'f'});
    EXPECT_EQ(ReadDefinitionFile(m_strFolder / "ansi.ini", lines), frNotUnicode);
    WriteBytes(m_strFolder / "short.ini", {0xFF});
    EXPECT_EQ(ReadDefinitionFile(m_strFolder / "short.ini", lines), frNotUnicode);

    EXPECT_EQ(SaveDefinitionFile(m_strFolder, WaveformDefinition()), frCannotCreate);
    EXPECT_EQ(SaveDefinitionFile(m_strFolder / "no-folder" / "x.ini", WaveformDefinition()),
              frCannotCreate);
    EXPECT_STREQ(FileResultMessage(frCannotCreate), "Unable to create the specified file.");
}

TEST_F(DefinitionFile, LargeFileOfRepeatedKeysLoadsTheFirst)
{
    // About 50 MB of one key repeated, read from disk through the fixed-size buffer.
    const auto path = m_strFolder / "large.ini";
    {
        std::u16string chunk;
        for (int i = 0; i < 10000; ++i)
            chunk += u"m_fV12Angle=" + U16(std::to_string(i)) + u".000000\r\n";
        std::vector<std::uint8_t> bytes;
        AppendUtf16Le(bytes, chunk);
        std::ofstream file(path, std::ios::binary);
        file.write("\xFF\xFE", 2);
        for (int n = 0; n < 125; ++n)
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_GT(std::filesystem::file_size(path), 50'000'000u);
    CLineList lines;
    ASSERT_EQ(ReadDefinitionFile(path, lines), frOk);
    EXPECT_EQ(lines.Count(), 1'250'000u);
    WaveformDefinition def;
    LoadDefinition(def, lines);
    EXPECT_EQ(def.m_fV12Angle, 0.0);
    LoadDefinition(def, lines);
    EXPECT_EQ(def.m_fV12Angle, 1.0);
}
