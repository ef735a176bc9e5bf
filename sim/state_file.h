// Keeps the virtual generator's storage areas (and its selected preset and frequency) across
// runs. Text, one line per register or written page:
//   quarvex-sim state 1
//   register 0F03 0001
//   page 1F00 03E8 0000 ... (128 words)
// Saving goes through files/'s CAtomicFile (a temporary file beside the target, renamed over
// it when complete), so a simulator killed mid-save leaves the previous file whole.
#pragma once

#include "files/atomic_file.h"
#include "sim/device_model.h"

#include <string>

// fnOpen: how files are opened (tests refuse what the system would refuse).
bool SaveDeviceState(const CDeviceModel& model, const std::string& strPath, std::string& strError,
                     FileOpener fnOpen = OpenFile);
// A missing file is no error (a new generator starts erased); a malformed one is, and leaves the
// model unchanged.
bool LoadDeviceState(const std::string& strPath, CDeviceModel& model, std::string& strError);
