// A C file opened by path, closed when the handle goes. Paths are handed to the system in its
// own form, so names outside the 8-bit code page open on Windows too.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

struct FileCloser
{
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// fopen with the given mode ("rb", "r+b", "wbx"); empty on failure.
FileHandle OpenFile(const std::filesystem::path& path, const char* pszMode);

// A file opened to be read: empty for a folder too, which fopen would open on some systems and
// which every reader must refuse as it refuses a file that cannot be opened.
FileHandle OpenFileToRead(const std::filesystem::path& path);
