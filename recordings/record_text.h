// The text rules every recording reader shares: lines whatever their ends, fields with the
// spaces around them, numbers in the C locale's form, names in UTF-8 or Latin-1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TextLine
{
    std::int64_t m_nNumber = 0; // 1-based
    std::string_view m_text;    // without its CR/LF
};

// The lines of a text: LF, CR LF and a lone CR each end one. A SUB (0x1A) character and what
// follows it end the text (an old end-of-file marker). A last line without an end counts.
std::vector<TextLine> SplitLines(std::string_view text);

// The fields between separators, untrimmed; an empty line gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view line, char cSeparator);

// Without spaces and tabs at either end.
std::string_view TrimSpaces(std::string_view text);

// The whole field, spaces around it allowed, as a finite decimal number ("+1.5", "-2e-3",
// "7"); nothing for an empty field, words, hexadecimal or a value out of the double range.
std::optional<double> ParseDecimal(std::string_view field);

// The whole field, spaces around it allowed, as a decimal integer; nothing otherwise.
std::optional<std::int64_t> ParseInteger(std::string_view field);

// Text of unknown encoding as UTF-8: valid UTF-8 stays as it is, anything else is read as
// Latin-1 (ISO-8859-1), the other encoding recorders commonly write names in. Control
// characters become '?'.
std::string TextAsUtf8(std::string_view text);

// The text in upper case (ASCII letters only).
std::string UpperAscii(std::string_view text);
