// A path chosen in a file dialog or named on a command line, as the standard library's file
// functions take it, whatever characters it holds.
#pragma once

#include <QString>

#include <filesystem>

std::filesystem::path NativePath(const QString& path);
