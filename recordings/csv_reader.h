// Recordings as CSV, as oscilloscopes and spreadsheets write them: a header line, then a time
// column and one column per channel. Works on bytes; recording_file.h reads files.
#pragma once

#include "recordings/recording.h"

#include <string>
#include <string_view>

// The separator is the header's: ';', a tab or ','. With ';' or a tab a decimal comma is
// read too. The time column's unit comes from its heading ("time [ms]", "t (us)"; seconds
// when none), each channel's from its own ("U1 [V]"). An empty field is a missing value.
RecordingRead ParseCsv(std::string_view bytes, const std::string& strName);
