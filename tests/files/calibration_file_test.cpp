#include "definition_test_support.h"
#include "files/calibration_file.h"

#include "support/decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

namespace {

// Every value differs from its neighbours and from neutral, with at most three decimals (what
// the generator keeps), so a value written to or read from the wrong key shows.
CalibrationTable DistinctCalibration()
{
    CalibrationTable cal;
    for (int c = 0; c < kChannelCount; ++c) {
        cal.m_nOffset[c] = (c % 2 ? -1 : 1) * (c * 1000 + 7);
        for (int s = 0; s < kSlotCount; ++s) {
            cal.m_fAmplitude[c][s] = (500 + c * kSlotCount + s) / 1000.0;
            cal.m_fPhase[c][s] = -30.0 + (c * kSlotCount + s) * 0.125;
        }
    }
    return cal;
}

std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = text.find("\r\n", nStart)) != std::string::npos;
         nStart = nEnd + 2)
        lines.push_back(text.substr(nStart, nEnd - nStart));
    EXPECT_EQ(nStart, text.size()) << "text after the last CR LF";
    return lines;
}

std::string SavedText(const CalibrationTable& cal)
{
    std::string text;
    std::string error;
    EXPECT_TRUE(SaveCalibrationText(cal, text, error)) << error;
    return text;
}

} // namespace

TEST(CalibrationText, LinesInFixedOrderWithTheirFormats)
{
    const std::vector<std::string> lines = SplitCrLf(SavedText(DistinctCalibration()));
    ASSERT_EQ(lines.size(), 1032u);
    EXPECT_EQ(lines[0], "m_nOffset0=7");
    EXPECT_EQ(lines[1], "m_nOffset1=-1007");
    EXPECT_EQ(lines[7], "m_nOffset7=-7007");
    EXPECT_EQ(lines[8], "m_fAmplitude000=0.500000");
    EXPECT_EQ(lines[8 + 65], "m_fAmplitude101=0.565000");
    EXPECT_EQ(lines[519], "m_fAmplitude763=1.011000");
    EXPECT_EQ(lines[520], "m_fPhase000=-30.000000");
    EXPECT_EQ(lines[1031], "m_fPhase763=33.875000");

    const std::vector<std::string> neutral = SplitCrLf(SavedText(CalibrationTable()));
    EXPECT_EQ(neutral[3], "m_nOffset3=0");
    EXPECT_EQ(neutral[8 + 200], "m_fAmplitude308=1.000000");
    EXPECT_EQ(neutral[520 + 200], "m_fPhase308=0.000000");
}

TEST(CalibrationText, RoundTripRestoresEveryValue)
{
    const CalibrationTable expected = DistinctCalibration();
    CalibrationTable loaded;
    std::string error;
    ASSERT_TRUE(LoadCalibrationText(SavedText(expected), loaded, error)) << error;
    EXPECT_EQ(loaded, expected);
}

TEST(CalibrationText, HandWrittenPartialFileKeepsNeutralValuesElsewhere)
{
    const std::string text = "\xEF\xBB\xBF# V1 correction after the March check\n"
                             "\n"
                             "m_nOffset0 = -100\n"
                             "   # indented comment\n"
                             "\tm_fPhase012=\t+.5  \r\n"
                             "m_fAmplitude000=1\n"
                             "m_fAmplitude763=2e-1\n"
                             "m_fPhase001=1e-400\n"
                             "m_nOffset7=+2147483647\n"
                             "m_fPhase002=-1.5E+2"; // no line end after the last line
    CalibrationTable cal = DistinctCalibration();
    std::string error;
    ASSERT_TRUE(LoadCalibrationText(text, cal, error)) << error;

    CalibrationTable expected;
    expected.m_nOffset[0] = -100;
    expected.m_nOffset[7] = 2147483647;
    expected.m_fPhase[0][12] = 0.5;
    expected.m_fAmplitude[0][0] = 1.0;
    expected.m_fAmplitude[7][63] = 0.2;
    expected.m_fPhase[0][1] = 0.0; // beneath the smallest double: zero
    expected.m_fPhase[0][2] = -150.0;
    EXPECT_EQ(cal, expected);

    ASSERT_TRUE(LoadCalibrationText("", cal, error));
    EXPECT_EQ(cal, CalibrationTable());
}

TEST(CalibrationText, ErrorsNameTheLineAndLeaveTheTableUnchanged)
{
    struct Case
    {
        std::string m_strText;
        std::string m_strError;
    };
    const std::vector<Case> cases = {
        {"m_nOffset8=1", "line 1: unknown key \"m_nOffset8\""},
        {"# c\n\nm_fAmplitude064=1\n", "line 3: unknown key \"m_fAmplitude064\""},
        {"m_fPhase800=1", "line 1: unknown key \"m_fPhase800\""},
        {"m_fPhase0000=1", "line 1: unknown key \"m_fPhase0000\""},
        {"m_fPhase00=1", "line 1: unknown key \"m_fPhase00\""},
        {"M_NOFFSET0=1", "line 1: unknown key \"M_NOFFSET0\""},
        {"=1", "line 1: unknown key \"\""},
        {"m_nOffset0=1\r\nm_nOffset1 2\r\n", "line 2: expected key=value, not \"m_nOffset1 2\""},
        {"m_nOffset0=1.5", "line 1: m_nOffset0 needs a whole number of sample counts, not \"1.5\""},
        {"m_nOffset0=", "line 1: m_nOffset0 needs a whole number of sample counts, not \"\""},
        {"m_nOffset0=2147483648", "line 1: m_nOffset0 is beyond the 32-bit range"},
        {"m_fAmplitude000=1,5", "line 1: m_fAmplitude000 needs a number such as -1.25"},
        {"m_fAmplitude000=1.5x", "line 1: m_fAmplitude000 needs a number"},
        {"m_fAmplitude000=1e", "line 1: m_fAmplitude000 needs a number"},
        {"m_fAmplitude000=.", "line 1: m_fAmplitude000 needs a number"},
        {"m_fPhase000=inf", "line 1: m_fPhase000 needs a number"},
        {"m_fPhase000=nan", "line 1: m_fPhase000 needs a number"},
        {"m_fPhase000=-1e999", "line 1: m_fPhase000 is not a finite number: \"-1e999\""},
        {"m_nOffset3=1\nm_nOffset2=1\nm_nOffset2 = 5\n",
         "line 3: m_nOffset2 is given again (first on line 2)"},
        {std::string("\xFF\xFEm\0_\0", 6), "line 1: the file is UTF-16 text"},
        {std::string(5000, '#'), "line 1: the line is longer than 4096 characters"},
        {std::string(100000, '\0'), "line 1: the line is longer than 4096 characters"},
        // What is quoted is printable ASCII only, and short.
        {"m_n\x1b[2JOffset0=1", "line 1: unknown key \"m_n?[2JOffset0\""},
        {"m_nOffset0=" + std::string(60, '9'),
         "line 1: m_nOffset0 is beyond the 32-bit range: \"" + std::string(40, '9') + "...\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_strText.substr(0, 60));
        CalibrationTable cal = DistinctCalibration();
        std::string error;
        EXPECT_FALSE(LoadCalibrationText(test.m_strText, cal, error));
        EXPECT_EQ(error.substr(0, test.m_strError.size()), test.m_strError) << error;
        EXPECT_EQ(cal, DistinctCalibration());
    }
}

TEST(CalibrationText, EveryLineEndReadsTheSameTable)
{
    std::string saved;
    std::string error;
    ASSERT_TRUE(SaveCalibrationText(DistinctCalibration(), saved, error));
    for (const std::string end : {"\n", "\r", "\r\n\r\n", "\n\r"}) {
        std::string text;
        for (const std::string& line : SplitCrLf(saved))
            text += line + end;
        CalibrationTable cal;
        ASSERT_TRUE(LoadCalibrationText(text, cal, error, FileCompleteness::whole)) << error;
        EXPECT_EQ(cal, DistinctCalibration());
    }
    // CR alone ends a line, so the line numbers of CR files count as any other's.
    CalibrationTable cal;
    EXPECT_FALSE(LoadCalibrationText("m_nOffset0=1\rm_nOffset0=2\r", cal, error));
    EXPECT_EQ(error, "line 2: m_nOffset0 is given again (first on line 1)");
}

TEST(CalibrationText, EveryKeyRequiredNamesTheFirstMissingOne)
{
    std::string saved;
    std::string error;
    ASSERT_TRUE(SaveCalibrationText(DistinctCalibration(), saved, error));
    const std::vector<std::string> lines = SplitCrLf(saved);
    auto without = [&lines](std::size_t nFirst, std::size_t nCount) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (i < nFirst || i >= nFirst + nCount)
                text += lines[i] + "\r\n";
        return text;
    };
    const struct
    {
        std::string m_strText;
        std::string m_strError;
    } cases[] = {
        {"", "line 1: m_nOffset0 is missing (and 1031 more keys)"},
        {"\xEF\xBB\xBF", "line 2: m_nOffset0 is missing (and 1031 more keys)"},
        {without(1031, 1), "line 1032: m_fPhase763 is missing"},
        {without(3, 2), "line 1031: m_nOffset3 is missing (and 1 more key)"},
        {without(500, 532), "line 501: m_fAmplitude744 is missing (and 531 more keys)"},
    };
    for (const auto& c : cases) {
        CalibrationTable cal = DistinctCalibration();
        EXPECT_FALSE(LoadCalibrationText(c.m_strText, cal, error, FileCompleteness::whole));
        EXPECT_EQ(error, c.m_strError);
        EXPECT_EQ(cal, DistinctCalibration());
        // Read as a partial file on purpose, the same text is accepted.
        EXPECT_TRUE(LoadCalibrationText(c.m_strText, cal, error, FileCompleteness::partial));
    }
    CalibrationTable cal;
    EXPECT_TRUE(LoadCalibrationText(saved, cal, error, FileCompleteness::whole)) << error;
}

TEST(CalibrationText, NonFiniteValueIsNotWritten)
{
    CalibrationTable cal;
    cal.m_fPhase[2][5] = std::numeric_limits<double>::infinity();
    std::string text = "kept";
    std::string error;
    EXPECT_FALSE(SaveCalibrationText(cal, text, error));
    EXPECT_EQ(error, "m_fPhase205 is not a finite number and cannot be written");
    EXPECT_EQ(text, "kept");
}

TEST(CalibrationText, NumbersIgnoreTheCppGlobalLocale)
{
    struct DecimalComma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale(), new DecimalComma));
    CalibrationTable cal;
    cal.m_nOffset[0] = -12345;
    cal.m_fAmplitude[0][0] = 1234.5;
    const std::string text = SavedText(cal);
    CalibrationTable loaded;
    std::string error;
    const bool bLoaded = LoadCalibrationText(text, loaded, error);
    std::locale::global(previous);
    EXPECT_EQ(SplitCrLf(text)[0], "m_nOffset0=-12345");
    EXPECT_EQ(SplitCrLf(text)[8], "m_fAmplitude000=1234.500000");
    ASSERT_TRUE(bLoaded) << error;
    EXPECT_EQ(loaded, cal);
}

TEST(CalibrationText, NumbersIgnoreADecimalCommaProcessLocale)
{
    CDecimalCommaLocale comma;
    const char* pszComma = comma.Name();
    if (!pszComma)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    CalibrationTable cal;
    cal.m_fPhase[1][1] = -2.25;
    const std::string text = SavedText(cal);
    CalibrationTable loaded;
    std::string error;
    const bool bLoaded = LoadCalibrationText("m_fPhase101=-2.25\nm_fPhase102=0.5", loaded, error);
    comma.Restore();
    EXPECT_EQ(SplitCrLf(text)[520 + 65], "m_fPhase101=-2.250000") << pszComma;
    ASSERT_TRUE(bLoaded) << error;
    EXPECT_EQ(loaded.m_fPhase[1][1], -2.25);
    EXPECT_EQ(loaded.m_fPhase[1][2], 0.5);
}

class CalibrationFile : public TempFolder
{
protected:
    void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
};

TEST_F(CalibrationFile, SaveAndLoadRoundTrip)
{
    const auto path = m_strFolder / "generator.cal";
    const CalibrationTable expected = DistinctCalibration();
    std::string error;
    ASSERT_TRUE(SaveCalibration(path, expected, error)) << error;
    const auto bytes = ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), SavedText(expected));
    CalibrationTable loaded;
    ASSERT_TRUE(LoadCalibration(path, loaded, error)) << error;
    EXPECT_EQ(loaded, expected);
}

TEST_F(CalibrationFile, LinesSplitAcrossReadChunksAreWhole)
{
    // Comment lines push the key line across the 64 KiB boundary of the file reader, and errors
    // far into the file still count their lines.
    std::string text;
    int nLines = 0;
    while (text.size() + 100 < 65536) {
        text += "#" + std::string(98, '-') + "\n";
        ++nLines;
    }
    text += std::string(65536 - 5 - text.size(), ' ') + "m_nOffset3=-7\nm_fPhase000=2\n";
    const auto path = m_strFolder / "long.cal";
    WriteText(path, text);
    CalibrationTable cal;
    std::string error;
    ASSERT_TRUE(LoadCalibration(path, cal, error)) << error;
    EXPECT_EQ(cal.m_nOffset[3], -7);
    EXPECT_EQ(cal.m_fPhase[0][0], 2.0);

    WriteText(path, text + "m_nOffset3=1\n");
    EXPECT_FALSE(LoadCalibration(path, cal, error));
    EXPECT_EQ(error, "line " + std::to_string(nLines + 3) +
                         ": m_nOffset3 is given again (first on line " +
                         std::to_string(nLines + 1) + ")");
    EXPECT_EQ(cal.m_nOffset[3], -7);
}

TEST_F(CalibrationFile, FailuresBringTheOperatorsMessages)
{
    CalibrationTable cal = DistinctCalibration();
    std::string error;
    EXPECT_FALSE(LoadCalibration(m_strFolder / "missing.cal", cal, error));
    EXPECT_EQ(error, "Unable to create the specified file.");
    EXPECT_FALSE(LoadCalibration(m_strFolder, cal, error));
    EXPECT_EQ(error, "Unable to create the specified file.");
    EXPECT_EQ(cal, DistinctCalibration());

    EXPECT_FALSE(SaveCalibration(m_strFolder / "missing" / "x.cal", cal, error));
    EXPECT_EQ(error, "Unable to create the specified file.");

    // A table that cannot be written leaves an earlier file as it was.
    const auto path = m_strFolder / "earlier.cal";
    WriteText(path, "m_nOffset0=5\n");
    cal.m_fAmplitude[7][63] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(SaveCalibration(path, cal, error));
    EXPECT_EQ(error, "m_fAmplitude763 is not a finite number and cannot be written");
    const auto bytes = ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "m_nOffset0=5\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_strFolder),
                            std::filesystem::directory_iterator()),
              1);
}
