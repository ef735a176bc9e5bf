// What the generator offers on its Modbus link: control registers, the paged storage areas
// behind a 128-register data window, and the values the system writes into them.
#pragma once

#include "waveform/waveform_definition.h"

#include <cstdint>
#include <optional>
#include <string>

constexpr std::uint8_t kDeviceAddress = 1;

// Read as one block of eight by the About box; the last one is the firmware version, major
// in the high byte, minor in the low byte.
constexpr std::uint16_t kRegIdentity = 0x0000;
constexpr int kIdentityRegisterCount = 8;
constexpr std::uint16_t kRegFirmwareVersion = 0x0007;

constexpr std::uint16_t kRegFrequency = 0x0F00;      // output frequency x 128
constexpr std::uint16_t kRegStorageArea = 0x0F01;    // area the following page writes go to
constexpr std::uint16_t kRegTrigger = 0x0F02;        // starts a transient of that many cycles
constexpr std::uint16_t kRegSelectedPreset = 0x0F03; // preset - 1; 7 (or above) means none
constexpr std::uint16_t kRegPage = 0x0F04;           // area x 256 + page index
constexpr std::uint16_t kRegTransferMode = 0x0F05;   // 1 before block transfers, 0 after
constexpr int kStatusRegisterCount = 6;              // 0x0F00..0x0F05 read at once
constexpr std::uint16_t kRegDataWindow = 0x1000;     // 0x1000..0x107F: the page chosen
constexpr int kPageWords = 128;

constexpr std::uint16_t kTransferModeOn = 1;
constexpr std::uint16_t kTransferModeOff = 0;
constexpr std::uint16_t kNoPresetSelected = 7;

// Storage areas: 1..7 the sample tables of the presets, 8 those written under "None";
// 16 + area the preset blocks; 31 the calibration.
constexpr int kNonePresetArea = 8;
constexpr int kPresetBlockAreaBase = 16;
constexpr int kCalibrationArea = 31;
constexpr int kPagesPerArea = 256; // page number = area x 256 + page

constexpr int kSamplePages = 16;          // 2048 words
constexpr int kInrushSamplePages = 128;   // 16384 words, preset 7
constexpr int kPresetBlockPages = 17;     // 2176 words, of which 2071 are the block
constexpr int kCalibrationBlockPages = 9; // 1152 words, of which 1033 are the block

constexpr int kLongTransientPresetCycles = 16; // presets 6 and 7 always run 16 cycles

// The area of a preset: 1..7 itself, 0 ("None") area 8; -1 for any other value (no preset
// chosen), which no transfer may use.
int PresetArea(int preset);
int PresetBlockArea(int area);
std::uint16_t PageNumber(int area, int pageIndex);
// Sample pages sent for a preset: 128 for preset 7 (or above), else 16.
int SamplePageCount(int preset);
// The value of 0x0F03 that selects an area's preset: area - 1 (7 for "None").
std::uint16_t SelectPresetValue(int area);
// The preset that a read of 0x0F03 reports: v + 1 for v up to 6, else 0 ("None").
int PresetFromStatus(std::uint16_t value);

// m_fFrequency x 128, truncated, low 16 bits (defined for any double).
std::uint16_t FrequencyRegisterValue(double frequency);
// 16 for presets 6 and 7, else the low 16 bits of m_nTransientCycles.
std::uint16_t TriggerRegisterValue(const WaveformDefinition& def);

// Why a value cannot be written as it stands, in the operator's words, e.g. "Frequency 600 Hz is
// above the highest the generator holds, 511.99 Hz."; empty when it fits (frequency x 128 within
// 0..65535; the cycle count within 0..65535 when it is sent at all).
std::optional<std::string> FrequencyRegisterProblem(double frequency);
std::optional<std::string> TriggerRegisterProblem(const WaveformDefinition& def);
