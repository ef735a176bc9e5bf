// Paths from menu files on the file system of the machine the launcher runs on.
#pragma once

#include <QString>

#include <filesystem>

// Menu files separate folders with backslashes; where the system does not, the
// backslashes become its separator.
QString FileSystemPath(const QString& strMenuPath);

// The path for the standard library's file functions, in the system's encoding.
std::filesystem::path ToStdPath(const QString& strPath);
