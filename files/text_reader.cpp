/*
 * Reads UTF-16 little-endian units through a buffer that is refilled on demand. A one-unit
 * lookahead is filled by PeekUnit and emptied first by ReadUnit. ReadTextLine builds lines from
 * these units, ends them at CR, LF or CR LF, and splits long lines into pieces of kMaxLineChars.
 */
#include "files/text_reader.h"

bool CTextReader::Fill()
{
    // Each refill restarts at the buffer's front; a read of zero bytes marks the end of the
    // source.
    m_nPos = 0;
    m_nEnd = m_source.Read(m_arBuffer.data(), m_arBuffer.size());
    return m_nEnd > 0;
}

bool CTextReader::ReadByte(std::uint8_t& by)
{
    if (m_nPos == m_nEnd && !Fill())
        return false;
    by = m_arBuffer[m_nPos++];
    return true;
}

bool CTextReader::ReadByteOrderMark()
{
    std::uint8_t byFirst = 0;
    std::uint8_t bySecond = 0;
    if (!ReadByte(byFirst) || !ReadByte(bySecond))
        return false;
    return byFirst == 0xFF && bySecond == 0xFE;
}

bool CTextReader::ReadUnit(char16_t& ch)
{
    if (m_bHasPeeked) {
        m_bHasPeeked = false;
        ch = m_chPeeked;
        return true;
    }
    // Fast path when both bytes of the unit are already buffered.
    if (m_nEnd - m_nPos >= 2) {
        ch = static_cast<char16_t>(m_arBuffer[m_nPos] | (m_arBuffer[m_nPos + 1] << 8));
        m_nPos += 2;
        return true;
    }
    // The unit straddles a refill, so it is read byte by byte, low byte first.
    std::uint8_t byLow = 0;
    std::uint8_t byHigh = 0;
    // An odd trailing byte makes the second ReadByte fail, so that byte is dropped.
    if (!ReadByte(byLow) || !ReadByte(byHigh))
        return false;
    ch = static_cast<char16_t>(byLow | (byHigh << 8));
    return true;
}

bool CTextReader::PeekUnit(char16_t& ch)
{
    // A unit already peeked is reused, so repeated peeks consume nothing further.
    if (!m_bHasPeeked && !ReadUnit(m_chPeeked))
        return false;
    m_bHasPeeked = true;
    ch = m_chPeeked;
    return true;
}

namespace {

// Takes a line end (CR LF, LF or CR) if one comes next.
bool ConsumeLineEnd(CTextReader& reader)
{
    char16_t ch = 0;
    if (!reader.PeekUnit(ch) || (ch != u'\r' && ch != u'\n'))
        return false;
    reader.ReadUnit(ch);
    char16_t chNext = 0;
    if (ch == u'\r' && reader.PeekUnit(chNext) && chNext == u'\n')
        reader.ReadUnit(chNext);
    return true;
}

} // namespace

TextLine ReadTextLine(CTextReader& reader, std::u16string& line)
{
    line.clear();
    char16_t ch = 0;
    while (line.size() < kMaxLineChars) {
        // Text already gathered without a line end still counts as the whole last line.
        if (!reader.ReadUnit(ch))
            return line.empty() ? TextLine::end : TextLine::whole;
        if (ch == u'\r') {
            char16_t chNext = 0;
            // CR followed by LF is one line end; a lone CR ends the line by itself.
            if (reader.PeekUnit(chNext) && chNext == u'\n')
                reader.ReadUnit(chNext);
            return TextLine::whole;
        }
        if (ch == u'\n')
            return TextLine::whole;
        line.push_back(ch);
    }
    // A full piece: when the line ends right there, its end goes with it, so that a line of
    // exactly kMaxLineChars units does not leave an empty line behind.
    if (ConsumeLineEnd(reader) || !reader.PeekUnit(ch))
        return TextLine::whole;
    return TextLine::piece;
}
