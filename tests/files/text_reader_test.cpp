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

// Every line and piece ReadTextLine gives until the end of the text.
std::vector<std::u16string> ReadAll(const std::vector<std::uint8_t>& bytes)
{
    CMemorySource source(bytes);
    CTextReader reader(source);
    std::vector<std::u16string> lines;
    std::u16string line;
    while (ReadTextLine(reader, line) != TextLine::end)
        lines.push_back(line);
    EXPECT_TRUE(line.empty());
    return lines;
}

} // namespace

TEST(TextReader, CrLfLfAndCrEachEndOneLine)
{
    const struct
    {
        std::u16string strText;
        std::vector<std::u16string> arLines;
    } cases[] = {
        {u"a=1\r\nb=2\r\n", {u"a=1", u"b=2"}},
        {u"a=1\nb=2\n", {u"a=1", u"b=2"}},
        {u"a=1\rb=2\r", {u"a=1", u"b=2"}},
        // Mixed ends; a blank line is an empty line, not the end of the text.
        {u"a=1\r\nb=\n2\r\n\nc=3\r\rd=4", {u"a=1", u"b=", u"2", u"", u"c=3", u"", u"d=4"}},
        // LF CR is two line ends, CR LF one.
        {u"a\n\rb", {u"a", u"", u"b"}},
        {u"last line without end", {u"last line without end"}},
        {u"", {}},
        {u"\r\n", {u""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(Utf16Le(c.strText)), c.arLines) << ReadAll(Utf16Le(c.strText)).size();
    // NUL is a character like any other: a line that begins with it is not empty.
    const std::u16string withNul(u"\0a\r\nb", 5);
    EXPECT_EQ(ReadAll(Utf16Le(withNul)),
              (std::vector<std::u16string>{std::u16string(u"\0a", 2), u"b"}));
}

TEST(TextReader, LongLinesComeInPiecesOfMaxLength)
{
    const std::u16string text = std::u16string(2000, u'x') + u"\nnext";
    const std::vector<std::uint8_t> bytes = Utf16Le(text);
    CMemorySource source(bytes);
    CTextReader reader(source);
    std::u16string line;
    EXPECT_EQ(ReadTextLine(reader, line), TextLine::piece);
    EXPECT_EQ(line.size(), kMaxLineChars);
    EXPECT_EQ(ReadTextLine(reader, line), TextLine::whole);
    EXPECT_EQ(line.size(), 2000u - kMaxLineChars);
    EXPECT_EQ(ReadTextLine(reader, line), TextLine::whole);
    EXPECT_EQ(line, u"next");
    EXPECT_EQ(ReadTextLine(reader, line), TextLine::end);
}

TEST(TextReader, LineOfExactlyMaxLengthLeavesNoEmptyLineBehind)
{
    for (const std::u16string end : {u"\r\n", u"\n", u"\r"}) {
        for (const std::size_t nLength : {kMaxLineChars, 2 * kMaxLineChars}) {
            const std::u16string text = std::u16string(nLength, u'x') + end + u"next" + end;
            const auto lines = ReadAll(Utf16Le(text));
            ASSERT_EQ(lines.size(), nLength / kMaxLineChars + 1) << nLength;
            EXPECT_EQ(lines.back(), u"next");
        }
    }
    // A real empty line after a full piece stays an empty line.
    const auto lines = ReadAll(Utf16Le(std::u16string(kMaxLineChars, u'x') + u"\r\r\nnext"));
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], u"");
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
    EXPECT_EQ(ReadAll(bytes), (std::vector<std::u16string>{u"ab"}));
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
    EXPECT_EQ(ReadTextLine(reader, line), TextLine::end);
}
