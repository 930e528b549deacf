#pragma once

#include <QString>

// A plain message box centred on the screen that does not wait for the user, so whatever
// runs (the light, the tray) goes on; it frees itself when closed.
void ShowNonModalNotice(const QString& Title, const QString& Text);
