/*
 * Copies bytes out of a span it only views, and advances a position that never passes the span's
 * end.
 */
#include "files/memory_source.h"

#include <algorithm>

std::size_t CMemorySource::Read(std::uint8_t* pBuffer, std::size_t nSize)
{
    // At the end nCount is 0, which tells the reader that the source is exhausted.
    const std::size_t nCount = std::min(nSize, m_arBytes.size() - m_nPos);
    std::copy_n(m_arBytes.begin() + static_cast<std::ptrdiff_t>(m_nPos), nCount, pBuffer);
    m_nPos += nCount;
    return nCount;
}
