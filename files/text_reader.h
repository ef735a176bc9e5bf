// UTF-16 little-endian text read unit by unit from a byte source through a fixed buffer, so
// that reading a file takes no more memory than the lines kept from it.
#pragma once

#include "files/byte_source.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Longest piece of a line that one ReadTextLine call returns, in UTF-16 units.
constexpr std::size_t kMaxLineChars = 1022;

class CTextReader
{
public:
    explicit CTextReader(CByteSource& source) : m_source(source) {}

    // Reads the first two bytes and tells whether they are the byte-order mark FF FE.
    bool ReadByteOrderMark();

    // Next UTF-16 unit; false at the end. A lone byte left at the very end is no unit and is
    // dropped.
    bool ReadUnit(char16_t& ch);

    // Next unit without consuming it; false at the end.
    bool PeekUnit(char16_t& ch);

    // True when the source stopped on an error rather than at its end.
    bool Failed() const { return m_source.Failed(); }

private:
    bool ReadByte(std::uint8_t& by);
    bool Fill();

    CByteSource& m_source;
    std::array<std::uint8_t, 65536> m_arBuffer; // only bytes below m_nEnd are read
    std::size_t m_nPos = 0;
    std::size_t m_nEnd = 0;
    bool m_bHasPeeked = false;
    char16_t m_chPeeked = 0;
};

// What one ReadTextLine call found.
enum class TextLine
{
    end,   // no text was left; the line is empty
    whole, // a line, or the last piece of a long one
    piece  // kMaxLineChars units of a longer line; more of it follows
};

// Reads one line into 'line' (cleared first). CR LF, LF and CR each end a line and are dropped,
// so files edited on any system read alike. A line longer than kMaxLineChars comes back in pieces
// of kMaxLineChars units; a line of exactly that length, or of a multiple of it, ends with its
// last piece.
TextLine ReadTextLine(CTextReader& reader, std::u16string& line);
