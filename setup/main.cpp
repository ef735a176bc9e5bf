// quarvex-setup: the setup launcher of a distribution medium.
//   quarvex-setup               the launcher dialog for Setup.ini in the current directory
//   quarvex-setup --list [FILE] the menu file as the launcher reads it, as JSON (no display)
//   quarvex-setup --help        what the launcher does and its options
#include "setup/menu_listing.h"
#include "setup/setup_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Menu files are in the user's 8-bit encoding.
    std::setlocale(LC_CTYPE, "");
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("Usage: quarvex-setup [--list [FILE]] [--help]\n"
                   "Shows the menu of Setup.ini in the current folder: the languages, the\n"
                   "options of the chosen one with their descriptions, Run and Exit.\n"
                   "  --list [FILE]  print the menu file (default Setup.ini) as the launcher\n"
                   "                 reads it, as JSON, without a display\n"
                   "  --help         print this help and exit\n",
                   stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        QCoreApplication app(argc, argv);
        return ListMenu(QCoreApplication::arguments().mid(2));
    }
    QApplication app(argc, argv);
    CSetupApp theApp;
    return theApp.InitInstance();
}
