/*
 * Reads bytes and reports errors through fread and ferror on the caller's stream.
 */
#include "files/file_source.h"

std::size_t CFileSource::Read(std::uint8_t* pBuffer, std::size_t nSize)
{
    return std::fread(pBuffer, 1, nSize, m_pFile);
}

bool CFileSource::Failed() const
{
    return std::ferror(m_pFile) != 0;
}
