// The message that "Verify after write" shows when the preset read back differs from what was
// written: each field in the words of the dialog's controls and by its file key.
#pragma once

#include "files/definition_compare.h"

#include <QString>

#include <string>
#include <vector>

// "V12 angle", "Normal VN Harmonic 5 amplitude", "Subcycle decay": the names the preset
// block's messages use (device/'s PresetFieldCaption); the key itself for a key it does not
// know.
QString FieldCaption(const std::string& strKey);

// The system's heading and one line per field,
// "V12 angle (m_fV12Angle): written 120.000000, read back 121.000000"; after 20 lines the
// count of the rest.
QString ReadBackDifferencesText(const std::vector<FieldDifference>& differences);
