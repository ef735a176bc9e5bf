// Bytes read from an open C file.
#pragma once

#include "files/byte_source.h"

#include <cstdio>

class CFileSource : public CByteSource
{
public:
    explicit CFileSource(std::FILE* pFile) : m_pFile(pFile) {}

    std::size_t Read(std::uint8_t* pBuffer, std::size_t nSize) override;
    bool Failed() const override;

private:
    std::FILE* m_pFile; // owned by the caller
};
