// Where a text reader takes its bytes from: a file or a buffer in memory.
#pragma once

#include <cstddef>
#include <cstdint>

class CByteSource
{
public:
    virtual ~CByteSource() = default;

    // Copies up to nSize bytes into pBuffer and returns how many; 0 at the end or on an error.
    virtual std::size_t Read(std::uint8_t* pBuffer, std::size_t nSize) = 0;

    // True when reading stopped on an error rather than at the end.
    virtual bool Failed() const { return false; }
};
