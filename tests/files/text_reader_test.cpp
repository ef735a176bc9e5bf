#include "files/memory_source.h"
#include "files/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Utf16Le(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    for (const char16_t ch : text) {
        bytes.push_back(static_cast<std::uint8_t>(ch & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
    return bytes;
}

// Every ReadTextLine result up to and including the first empty one.
std::vector<std::u16string> ReadAll(const std::vector<std::uint8_t>& bytes)
{
    CMemorySource source(bytes);
    CTextReader reader(source);
    std::vector<std::u16string> lines;
    std::u16string line;
    do {
        ReadTextLine(reader, line);
        lines.push_back(line);
    } while (!line.empty());
    return lines;
}

} // namespace

TEST(TextReader, CarriageReturnEndsLinesAndLineFeedsAreDropped)
{
    const auto lines = ReadAll(Utf16Le(u"a=1\r\nb=\n2\r\n\nc=3\r\rd=4"));
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a=1", u"b=2", u"c=3", u""}));
    EXPECT_EQ(ReadAll(Utf16Le(u"last line without end")),
              (std::vector<std::u16string>{u"last line without end", u""}));
    EXPECT_EQ(ReadAll({}), std::vector<std::u16string>{u""});
    // NUL is a character like any other: a line that begins with it is not empty.
    const std::u16string withNul(u"\0a\r\nb", 5);
    EXPECT_EQ(ReadAll(Utf16Le(withNul)),
              (std::vector<std::u16string>{std::u16string(u"\0a", 2), u"b", u""}));
}

TEST(TextReader, LongLinesComeInPiecesOfMaxLength)
{
    // A file whose lines end with LF alone is one long line.
    std::u16string text;
    for (int i = 0; i < 100; ++i)
        text += u"m_fV12Angle=1.000000\n"; // 20 units kept per line
    const auto lines = ReadAll(Utf16Le(text));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), kMaxLineChars);
    EXPECT_EQ(lines[1].size(), 2000u - kMaxLineChars);
    EXPECT_EQ(lines[0].substr(0, 20), u"m_fV12Angle=1.000000");
    EXPECT_EQ(lines[1].substr(0, 18), u"fV12Angle=1.000000"); // 1022 = 51 * 20 + 2
}

TEST(TextReader, LineOfExactlyMaxLengthLeavesNoEmptyLineBehind)
{
    for (const std::size_t nLength : {kMaxLineChars, 2 * kMaxLineChars}) {
        const std::u16string text = std::u16string(nLength, u'x') + u"\r\nnext\r\n";
        const auto lines = ReadAll(Utf16Le(text));
        ASSERT_EQ(lines.size(), nLength / kMaxLineChars + 2) << nLength;
        EXPECT_EQ(lines[lines.size() - 2], u"next");
    }
    // A real empty line after a full piece still ends the reading.
    const auto lines = ReadAll(Utf16Le(std::u16string(kMaxLineChars, u'x') + u"\r\r\nnext"));
    EXPECT_EQ(lines.size(), 2u);
}

TEST(TextReader, ByteOrderMarkAndOddLength)
{
    const struct
    {
        std::vector<std::uint8_t> arBytes;
        bool bMark;
    } cases[] = {
        {{0xFF, 0xFE}, true}, {{0xFE, 0xFF}, false},       {{0xFF}, false},
        {{}, false},          {{0xEF, 0xBB, 0xBF}, false},
    };
    for (const auto& c : cases) {
        CMemorySource source(c.arBytes);
        CTextReader reader(source);
        EXPECT_EQ(reader.ReadByteOrderMark(), c.bMark) << c.arBytes.size();
    }
    // A lone byte at the end is no character.
    std::vector<std::uint8_t> bytes = Utf16Le(u"ab");
    bytes.push_back('c');
    EXPECT_EQ(ReadAll(bytes), (std::vector<std::u16string>{u"ab", u""}));
}

TEST(TextReader, UnitsSpanningBufferRefillsStayWhole)
{
    // More than one 64 KiB buffer, with the mark shifting every unit by two bytes.
    std::u16string text;
    for (int i = 0; i < 20000; ++i)
        text +=
            u"\u00E9\u4E2D=" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\r\n";
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    const auto body = Utf16Le(text);
    bytes.insert(bytes.end(), body.begin(), body.end());
    CMemorySource source(bytes);
    CTextReader reader(source);
    ASSERT_TRUE(reader.ReadByteOrderMark());
    std::u16string line;
    for (int i = 0; i < 20000; ++i) {
        ReadTextLine(reader, line);
        ASSERT_EQ(line, u"\u00E9\u4E2D=" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)))
            << i;
    }
    ReadTextLine(reader, line);
    EXPECT_TRUE(line.empty());
}
