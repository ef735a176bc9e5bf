// The operator texts of the main program, by their string-table number where they have one.
#pragma once

namespace Strings {

inline constexpr const char* kScaler = "Scaler";           // 1000
inline constexpr const char* kUnityHint = "(Unity = 1.0)"; // 1001
inline constexpr const char* kConnectForFirmware =         // 1002
    "Connect Quarvex to get firmware version information.";
// 1003 "Firmware version %d.%d" is CFirmwareVersionRead::VersionText (device/).
inline constexpr const char* kFundamental = "Fundamental"; // 1006
inline constexpr const char* kHarmonic = "Harmonic %d";    // 1007

// Texts of the platform's data exchange and our own checks, not in the string table.
inline constexpr const char* kEnterNumber = "Enter a number.";
inline constexpr const char* kEnterInteger = "Enter an integer.";
inline constexpr const char* kCalibrationDoesNotFit =
    "These calibration values cannot be stored in the generator:";

} // namespace Strings
