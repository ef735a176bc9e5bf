// Keeps the virtual generator's storage areas (and its selected preset and frequency) across
// runs. Text, one line per register or written page:
//   quarvex-sim state 1
//   register 0F03 0001
//   page 1F00 03E8 0000 ... (128 words)
// Saving writes a temporary file beside the target and renames it over the target, so a
// simulator killed mid-save leaves the previous file whole.
#pragma once

#include "sim/device_model.h"

#include <string>

bool SaveDeviceState(const CDeviceModel& model, const std::string& strPath, std::string& strError);
// A missing file is no error (a new generator starts erased); a malformed one is, and leaves the
// model unchanged.
bool LoadDeviceState(const std::string& strPath, CDeviceModel& model, std::string& strError);
