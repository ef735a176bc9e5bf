// A numbered control: each dialog form gives a control its number as a "controlId" property,
// and once the form is set up the control carries that number as its object name ("1187"), by
// which tests, and a dialog's enabling rules, find it. The form's own names (the members'
// names) are not numbers, which no C++ name can be.
#pragma once

#include <QObject>
#include <QString>

QString ControlName(int id);

// Gives every object under the dialog that has a "controlId" property that number as its
// object name. Run once the form is set up.
void NameControlsById(QObject& dialog);
