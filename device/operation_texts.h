// What the device layer tells the operator: the system's status texts (by string-table number
// where they have one) and the texts of the checks that refuse an operation before it starts.
#pragma once

#include "device/register_map.h"
#include "files/definition_compare.h"
#include "link/modbus_codec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OperationTexts {

inline constexpr const char* kSendingWaveformData = "Sending waveform data";       // 1008
inline constexpr const char* kReadingCalibration = "Reading calibration";          // 1009
inline constexpr const char* kWritingTransientData = "Writing transient data";     // 1010
inline constexpr const char* kSettingFrequency = "Setting output frequency";       // 1011
inline constexpr const char* kDisablingPreset = "Disabling selection of preset";   // 1015
inline constexpr const char* kSelectingPreset = "Selecting preset";                // 1016
inline constexpr const char* kWritingCalibration = "Writing calibration";          // 1018
inline constexpr const char* kReadingPresetSelection = "Reading preset selection"; // 1019
inline constexpr const char* kDone = "Done";
inline constexpr const char* kRequestFailed = "Request failed";
inline constexpr const char* kCrcError = "CRC Error";

// Our own: an operation refused, or ended by something other than an unanswered request.
inline constexpr const char* kChoosePresetFirst = "Select None or a preset 1 to 7 first.";
inline constexpr const char* kValuesDoNotFit = "These values cannot be sent to the generator:";
inline constexpr const char* kNoPortChosen = "No port is chosen.";
inline constexpr const char* kUnableToOpen = "Unable to open ";       // + port + ": " + reason
inline constexpr const char* kConnectionLost = "Connection lost on "; // + port + ": " + reason
inline constexpr const char* kExportingPreset = "Exporting preset ";  // + number + kOfSevenPresets
inline constexpr const char* kImportingPreset = "Importing preset ";  // + number + kOfSevenPresets
inline constexpr const char* kOfSevenPresets = " of 7 ";              // the page dots follow
inline constexpr const char* kExportStopped = "Export stopped at preset "; // + number
inline constexpr const char* kImportStopped = "Import stopped at preset "; // + number
// "Verify after write": the preset read back once written.
inline constexpr const char* kVerifyingWaveformData = "Verifying waveform data";
inline constexpr const char* kDoneVerified = "Done - Verified";
inline constexpr const char* kDoneDiffers = "Done - Read back differs";
inline constexpr const char* kDoneNotVerified = "Done - Not verified";
inline constexpr const char* kReadBackDiffers =
    "The preset read back differs from what was written:";
inline constexpr const char* kNoTimer = "Unable to create timer for data transfer";
inline constexpr const char* kExceptionReply = "Exception reply "; // + code + " (" + name + ")"

// "Exception reply 2 (illegal data address)": the code and its Modbus name.
inline std::string ExceptionReplyText(std::uint8_t byCode)
{
    return kExceptionReply + std::to_string(byCode) + " (" + modbus::ExceptionName(byCode) + ")";
}

// A preset (0 None, 1 ... 7) in messages about what the generator holds: "preset 3",
// "the preset None".
inline std::string PresetName(int nPreset)
{
    return nPreset == 0 ? std::string("the preset None") : "preset " + std::to_string(nPreset);
}

// A block by its storage area, as the operator knows it: "the calibration", "preset 3",
// "the preset None".
inline std::string BlockName(int nArea)
{
    if (nArea == kCalibrationArea)
        return "the calibration";
    const int nPresetArea = nArea - kPresetBlockAreaBase;
    if (nPresetArea >= 1 && nPresetArea <= kNonePresetArea)
        return PresetName(nPresetArea == kNonePresetArea ? 0 : nPresetArea);
    return "the block of area " + std::to_string(nArea);
}

// What an action that only reads leaves on the generator, after CrcErrorText.
inline constexpr const char* kNothingChanged = "nothing on the generator was changed";

// The end of an action that met a block failing its CRC twice: which blocks (BlockName), each
// taken as it was read.
inline std::string CrcErrorText(const std::vector<std::string>& blocks)
{
    std::string strText = kCrcError;
    if (blocks.empty())
        return strText;
    strText += ": ";
    for (std::size_t i = 0; i < blocks.size(); ++i)
        strText += (i == 0 ? "" : i + 1 == blocks.size() ? " and " : ", ") + blocks[i];
    strText += blocks.size() == 1 ? " failed its CRC twice when read back and was taken as read"
                                  : " failed their CRC twice when read back and were taken as read";
    return strText;
}

// The message that names the fields a read-back found different, one line each by its key.
inline std::string ReadBackDifferencesMessage(const std::vector<FieldDifference>& differences)
{
    std::string strText = kReadBackDiffers;
    for (const FieldDifference& difference : differences)
        strText += "\n" + difference.m_strKey + ": written " + difference.m_strA + ", read back " +
                   difference.m_strB;
    return strText;
}

} // namespace OperationTexts
