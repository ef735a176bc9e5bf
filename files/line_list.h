// The lines of a definition or export file as the key lookups of a load see them: each key
// finds the first line left that begins with the key immediately followed by "=", and that
// line leaves the list. Lines are filed under their key once, as they are added, so a lookup
// costs the same wherever its line stands and loading stays linear in the number of lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CLineList
{
public:
    CLineList();

    // Adds a line at the end of the list.
    void Append(std::u16string_view line);

    // Takes the first line left for the key (an index into DefinitionKeys()) out of the list
    // and returns the text after its "="; nothing when no line is left for the key. The text
    // stays valid until the next Append or Clear.
    std::optional<std::u16string_view> Take(int nKey);

    // Lines left for the key (an index into DefinitionKeys()).
    std::size_t Count(int nKey) const;

    // Lines left, those that match no key included.
    std::size_t Count() const { return m_nCount; }

    // Lines left that a lookup can still take (those of a key).
    std::size_t KeyLines() const { return m_nKeyLines; }

    // The keys (indices into DefinitionKeys()) that any line was added for, in the order of
    // their first line; a load need not look up the others.
    const std::vector<int>& KeysWithLines() const { return m_arKeysWithLines; }

    // Lines added that begin with "[": the section headers of an export file, which a
    // definition file does not have.
    std::size_t SectionHeaders() const { return m_nSectionHeaders; }

    void Clear();

private:
    struct ValueText
    {
        std::size_t m_nOffset; // into m_strValues
        std::size_t m_nLength;
    };

    struct KeyQueue
    {
        std::vector<ValueText> m_arValues; // in file order
        std::size_t m_nHead = 0;           // values before it were taken
    };

    int KeyOfLine(std::u16string_view line) const;

    // Only what a lookup can return is kept: the value texts of lines that match a key, one
    // after another. Other lines are counted and need no storage.
    std::u16string m_strValues;
    std::vector<KeyQueue> m_arQueues; // one per key
    std::vector<int> m_arKeysWithLines;
    std::size_t m_nCount = 0;
    std::size_t m_nKeyLines = 0;
    std::size_t m_nSectionHeaders = 0;
};
