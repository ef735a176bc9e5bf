// Conversion of menu-file text from the process's 8-bit code page to wide text.
#pragma once

#include <string>
#include <string_view>

// Windows: the thread's ANSI code page. Elsewhere: the multibyte encoding of the
// current LC_CTYPE locale (the program selects the user's locale at start); a byte
// that does not begin a valid character there stands for itself (Latin-1), so no
// byte is ever lost and every byte gives at least one character.
std::wstring WidenFromCodePage(std::string_view bytes);
