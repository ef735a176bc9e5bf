#include "files/file_handle.h"

#include <string>

FileHandle OpenFile(const std::filesystem::path& path, const char* pszMode)
{
#ifdef _WIN32
    const std::wstring mode(pszMode, pszMode + std::char_traits<char>::length(pszMode));
    return FileHandle(_wfopen(path.c_str(), mode.c_str()));
#else
    return FileHandle(std::fopen(path.c_str(), pszMode));
#endif
}

FileHandle OpenFileToRead(const std::filesystem::path& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return {};
    return OpenFile(path, "rb");
}
