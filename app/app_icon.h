// The program's icon (icon resource 128): the dialogs' caption icon and the About box picture.
#pragma once

#include <QIcon>

QIcon LoadAppIcon();
