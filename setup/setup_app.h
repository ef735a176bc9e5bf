// The setup launcher's application object: runs the setup dialog on the real
// system and ends when the dialog closes.
#pragma once

class CSetupApp
{
public:
    // Needs a QApplication. Returns the program's exit code.
    int InitInstance();
};
