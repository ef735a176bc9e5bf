// Paths from menu files on the file system of the machine the launcher runs on.
#pragma once

#include <QString>

#include <filesystem>

// The path of a menu file's text on this machine. Menu files separate folders
// with backslashes; where the system does not, the backslashes become its
// separator. Media are made on Windows, whose file names ignore letter case: a
// part of the path that is not there as written is looked up in its folder
// without regard to case ("setup.ini" for "Setup.ini", "TOOLS/Check.sh" for
// "tools\check.sh"). A path that cannot be found either way comes back as written
// (with the system's separators), so the caller fails on it as before.
QString FileSystemPath(const QString& strMenuPath);

// The path for the standard library's file functions, in the system's encoding.
std::filesystem::path ToStdPath(const QString& strPath);
