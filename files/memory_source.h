// Bytes held in memory, read front to back.
#pragma once

#include "files/byte_source.h"

#include <span>

class CMemorySource : public CByteSource
{
public:
    explicit CMemorySource(std::span<const std::uint8_t> bytes) : m_arBytes(bytes) {}

    std::size_t Read(std::uint8_t* pBuffer, std::size_t nSize) override;

private:
    std::span<const std::uint8_t> m_arBytes;
    std::size_t m_nPos = 0;
};
