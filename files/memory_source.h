// Bytes held in memory, read front to back.
#pragma once

#include "files/byte_source.h"

#include <span>
#include <vector>

class CMemorySource : public CByteSource
{
public:
    explicit CMemorySource(std::span<const std::uint8_t> bytes) : m_arBytes(bytes) {}
    // The source only looks at the bytes: a temporary buffer would be gone before the first read.
    explicit CMemorySource(std::vector<std::uint8_t>&&) = delete;

    std::size_t Read(std::uint8_t* pBuffer, std::size_t nSize) override;

private:
    std::span<const std::uint8_t> m_arBytes;
    std::size_t m_nPos = 0;
};
