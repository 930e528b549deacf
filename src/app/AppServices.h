#pragma once

#include "platform/x11/DisplaySession.h"
#include "session/LightSession.h"
#include "ui/MainWindow.h"

class TAmbientConfig;

// The light session's ports on this machine: the screen grabber for Session (the desktop's
// portal in a Wayland session, its restore token kept in Config; the X11 grab otherwise), the
// loopback capture, the picture decoder, the LED output the settings choose and the WLED
// information page.
TLightSessionPorts MakeSessionPorts(TAmbientConfig& Config, TDisplaySession Session);

// Everything the main window gets from this machine: the light session, the global hot key (the
// desktop's portal in a Wayland session, X11 when the toolkit runs on the X display of an X
// session, else none that works), the setup dialogs with the autostart entry and the firewall
// repair, the update progress dialog, and the plain notices captioned with the application
// title.
TMainWindowServices MakeServices(TAmbientConfig& Config);

// A plain message box captioned with the application title, centred on the screen, that does
// not wait for the user (so the light starts at once).
void ShowPlainNotice(const QString& Text);
