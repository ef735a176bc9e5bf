// The one way dialogs of this program tell the operator something: a message box with an
// OK button. Dialogs hold it as a replaceable function so that a test can take the text
// instead of a modal box waiting for a click.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

using MessageBoxFn = std::function<void(QWidget* parent, const QString& text)>;

// Shows the text in a modal box with an OK button, captioned with the program's name.
void ShowMessageBox(QWidget* parent, const QString& text);
