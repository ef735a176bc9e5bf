// quarvex-setup: the setup launcher of a distribution medium.
//   quarvex-setup               the launcher dialog for Setup.ini in the current directory
//   quarvex-setup --list [FILE] the menu file as the launcher reads it, as JSON (no display)
#include "setup/menu_listing.h"
#include "setup/setup_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstring>

int main(int argc, char** argv)
{
    // Menu files are in the user's 8-bit encoding.
    std::setlocale(LC_CTYPE, "");
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        QCoreApplication app(argc, argv);
        return ListMenu(QCoreApplication::arguments().mid(2));
    }
    QApplication app(argc, argv);
    CSetupApp theApp;
    return theApp.InitInstance();
}
