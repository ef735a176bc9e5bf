// The low-space message of an option: its template from the menu file with the
// option's size filled in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kSizeMessageChars = 1021; // longest message shown

// The template takes at most one conversion of one integer: d, i, u, o, x, X or c,
// with the flags "-+ 0#", a width, a precision and a length modifier of the C
// library or of Windows (hh h l ll j z t L q I I32 I64); "%%" is a percent sign.
// The size is formatted as printf would, converted to the type the modifier names,
// but nothing from the template ever reaches printf. A template with any other
// conversion (%s, %n, %f, '*' ...), a second conversion or a lone '%' is returned
// as it stands. The result is cut after kSizeMessageChars characters.
std::wstring FormatSizeMessage(std::wstring_view strTemplate, std::int32_t nAppSize);
