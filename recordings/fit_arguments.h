// The fit's arguments as people write them: the channel map "NAME=CH,..." and the scales
// "S" or "KIND=S,...". One rule for the command line and the test plans that name a recording.
#pragma once

#include "recordings/recording_fit.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Appends the mappings of "NAME=CH,NAME=CH" (NAME a recorded channel's name or number, CH one
// of V1 V2 V3 VN I1 I2 I3 IN) in their order; the first is the time reference. Returns why a
// pair is refused ("NAME=CH with CH one of ..., not 'x'"), empty when all are taken.
std::string ParseChannelMap(std::string_view text, std::vector<ChannelMapping>& mappings);

// "S" (a number above 0) for every channel, or "KIND=S,..." with KIND V, I (every channel of
// that kind) or a channel's name. Returns why the text is refused, empty when it is taken.
std::string ParseScales(std::string_view text, std::array<double, kChannelCount>& scales);
