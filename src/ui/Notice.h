#pragma once

#include <QString>

// A plain message box centred on the screen that does not wait for the user and blocks no
// window, so whatever runs (the light, the tray, the main window) goes on; Text is shown as
// plain text. It frees itself when closed.
void ShowNonModalNotice(const QString& Title, const QString& Text);
