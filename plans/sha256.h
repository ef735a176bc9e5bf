// SHA-256 digests as lower-case hex, for the records of a plan's run: the plan file's bytes,
// the generator's calibration and the sample words a preset holds, so that anyone can check a
// record against the files and against `quarvexctl render` with sha256sum.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string Sha256Hex(std::string_view text);
// The words as the generator stores them: each as two bytes, low byte first.
std::string SampleWordsSha256(const std::vector<std::uint16_t>& arWords);
