// The low-space message of an option: its template from the menu file with the
// option's size filled in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kSizeMessageChars = 1021; // longest message shown

// The template takes at most one integer conversion, %d, %i or %u, with optional
// flags "-+ 0" and a width; "%%" is a percent sign. The size is formatted as
// printf would, but nothing from the template ever reaches printf. A template
// with any other conversion, a second conversion or a lone '%' is returned as it
// stands. The result is cut after kSizeMessageChars characters.
std::wstring FormatSizeMessage(std::wstring_view strTemplate, std::int32_t nAppSize);
