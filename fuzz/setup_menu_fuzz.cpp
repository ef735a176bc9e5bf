// Feeds arbitrary bytes to the menu-file reader as a menu file, then formats each
// option's low-space message with its size.
#include "setup/setup_menu.h"
#include "setup/size_message.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Decode as UTF-8 so multibyte sequences and their fallback are exercised.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CSetupMenu menu;
    menu.ReadMenu(in);
    // Every option and every language text came from a line of its own.
    std::size_t nTexts = menu.Options().size() + menu.Languages().m_arLanguage.size();
    if (nTexts > size)
        std::abort();
    for (const AppType& app : menu.Options()) {
        if (FormatSizeMessage(app.m_strMsgSize, app.m_nAppSize).size() > kSizeMessageChars)
            std::abort();
    }
    return 0;
}
