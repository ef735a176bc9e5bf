/*
 * Files each appended line under the key named by its text before the first "=", and keeps only
 * the value texts, one after another in one shared string. Take hands out each key's values in
 * file order, while counters track the lines left. A line of no key is only counted, and one
 * beginning with "[" is also counted as a section header.
 */
#include "files/line_list.h"

#include "files/definition_keys.h"

// One queue per definition key, so a key index is also a queue index.
CLineList::CLineList() : m_arQueues(DefinitionKeys().size()) {}

int CLineList::KeyOfLine(std::u16string_view line) const
{
    // A key holds no "=", so the line begins with key and "=" exactly when the key is the
    // text before the line's first "=".
    const std::size_t nEquals = line.substr(0, LongestDefinitionKey() + 1).find(u'=');
    // A candidate longer than this buffer or shorter than every key names no key, so it is refused
    // before any copy.
    char name[64];
    if (nEquals == std::u16string_view::npos || nEquals < ShortestDefinitionKey() ||
        nEquals > sizeof name)
        return -1;
    for (std::size_t i = 0; i < nEquals; ++i) {
        // A unit beyond ASCII cannot belong to a key name, so the line matches no key.
        if (line[i] > 0x7F)
            return -1;
        name[i] = static_cast<char>(line[i]);
    }
    return FindDefinitionKey(std::string_view(name, nEquals));
}

void CLineList::Append(std::u16string_view line)
{
    ++m_nCount;
    const int nKey = KeyOfLine(line);
    if (nKey < 0) {
        if (!line.empty() && line.front() == u'[')
            ++m_nSectionHeaders;
        return;
    }
    // The value is everything after the key and its "=": for key "ab", the line "ab=5" stores "5".
    const std::u16string_view value = line.substr(DefinitionKeys()[nKey].m_strName.size() + 1);
    // A key joins m_arKeysWithLines only with its first line, so that list holds each key once, in
    // first-line order.
    if (m_arQueues[nKey].m_arValues.empty())
        m_arKeysWithLines.push_back(nKey);
    m_arQueues[nKey].m_arValues.push_back({m_strValues.size(), value.size()});
    ++m_nKeyLines;
    m_strValues.append(value);
}

std::optional<std::u16string_view> CLineList::Take(int nKey)
{
    if (nKey < 0 || static_cast<std::size_t>(nKey) >= m_arQueues.size())
        return std::nullopt;
    KeyQueue& queue = m_arQueues[nKey];
    // A head at the end means every value was taken; taken texts stay stored until Clear.
    if (queue.m_nHead == queue.m_arValues.size())
        return std::nullopt;
    const ValueText text = queue.m_arValues[queue.m_nHead++];
    // A taken line leaves the list, so both the total and the key-line count drop.
    --m_nCount;
    --m_nKeyLines;
    return std::u16string_view(m_strValues).substr(text.m_nOffset, text.m_nLength);
}

std::size_t CLineList::Count(int nKey) const
{
    const KeyQueue& queue = m_arQueues[static_cast<std::size_t>(nKey)];
    return queue.m_arValues.size() - queue.m_nHead;
}

void CLineList::Clear()
{
    m_strValues.clear();
    // shrink_to_fit asks to release the memory a large file used, not just to empty the string.
    m_strValues.shrink_to_fit();
    for (KeyQueue& queue : m_arQueues) {
        queue.m_arValues.clear();
        queue.m_arValues.shrink_to_fit();
        queue.m_nHead = 0;
    }
    m_arKeysWithLines.clear();
    m_arKeysWithLines.shrink_to_fit();
    m_nCount = 0;
    m_nKeyLines = 0;
    m_nSectionHeaders = 0;
}
