// A recording read from its file, chosen by the file's extension: .cfg (with the .dat of the
// same name beside it), .cff, or .csv / .txt.
#pragma once

#include "recordings/recording.h"

#include <string>

// Files larger than this are refused unread: no recording the generator could use is as large.
constexpr std::uintmax_t kMaxRecordingFileBytes = 1024ull * 1024 * 1024;

RecordingRead ReadRecordingFile(const std::string& strPath);
