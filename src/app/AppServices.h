#pragma once

#include "session/LightSession.h"
#include "ui/MainWindow.h"

class TAmbientConfig;

// The light session's ports on this machine: the screen grabber, the loopback capture, the
// picture decoder, the LED output the settings choose and the WLED information page.
TLightSessionPorts MakeSessionPorts(TAmbientConfig& Config);

// Everything the main window gets from this machine: the light session, the global hot key (X11
// when the toolkit runs on an X display, else none that works), the setup dialogs with the
// autostart entry and the firewall repair, the update progress dialog, and the plain notices
// captioned with the application title.
TMainWindowServices MakeServices(TAmbientConfig& Config);

// A plain message box captioned with the application title, centred on the screen, that does
// not wait for the user (so the light starts at once).
void ShowPlainNotice(const QString& Text);
