// COMTRADE records (revisions 1991, 1999 and 2013): the configuration (.cfg) with its data
// (.dat) in ASCII, BINARY, BINARY32 or FLOAT32, and the single .cff file of 2013. The readers
// work on bytes, so the tests and the fuzz targets need no files; recording_file.h reads files.
#pragma once

#include "recordings/recording.h"

#include <string>
#include <string_view>

// A .cfg text with its .dat bytes. The names are only used in a refusal.
RecordingRead ParseComtrade(std::string_view cfgText, const std::string& strCfgName,
                            std::string_view datBytes, const std::string& strDatName);

// A .cff file: its CFG section and its DAT section (ASCII, or binary of the stated byte count).
RecordingRead ParseCff(std::string_view bytes, const std::string& strName);
