// The characters a transfer puts on the line, both directions, frame by frame as the transfer
// engine sends them (device/transfer_engine.cpp) and the generator answers, and the time they
// take at 10 bits each (start bit, eight data bits, stop bit). A plan's schedule shows it for
// each write, so that an operator sees how long the writes between steps hold the plan up.
#pragma once

#include <cstdint>

constexpr int kWireBitsPerCharacter = 10;
constexpr int kWireBaudRate = 115200;

// One register written (request and its echo).
std::int64_t RegisterWriteCharacters();
// Write Waveforms of a preset (1 ... 7): registers, sample pages, select, block pages.
std::int64_t PresetWriteCharacters(int nPreset);
// Its read-back: the block and the sample pages.
std::int64_t PresetReadBackCharacters(int nPreset);
// The calibration read that the first write on a port starts with.
std::int64_t CalibrationReadCharacters();
// The About box's read of the firmware version.
std::int64_t FirmwareVersionReadCharacters();

double WireSeconds(std::int64_t nCharacters);
