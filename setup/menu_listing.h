// `quarvex-setup --list`: a menu file as the launcher reads it, as JSON, for
// authors of distribution media.
#pragma once

#include <QByteArray>
#include <QStringList>

class CSetupMenu;

// The menu as one JSON object in UTF-8: the six language lists, "Applications"
// (each option with its nine fields) and "OS" (the menu's requirement).
QByteArray MenuListingJson(const CSetupMenu& menu);

// Runs the listing for the arguments after "--list" (none: Setup.ini in the
// current directory). Writes JSON to stdout, errors to stderr; returns the exit
// code: 0, 1 for a wrong call, 2 when the file cannot be opened.
int ListMenu(const QStringList& arguments);
