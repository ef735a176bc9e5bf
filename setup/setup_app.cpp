#include "setup/setup_app.h"

#include "setup/desktop_platform.h"
#include "setup/setup_dlg.h"

int CSetupApp::InitInstance()
{
    CDesktopPlatform platform;
    CSetupDlg dlg(platform);
    dlg.Start();
    dlg.exec();
    return 0;
}
