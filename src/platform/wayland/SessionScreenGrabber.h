#pragma once

#include <memory>

#include "platform/wayland/PortalScreenGrabber.h"
#include "platform/x11/DisplaySession.h"
#include "ports/ScreenGrabber.h"

// True when the screen is captured through the desktop's portal: in every Wayland session, also
// when the program itself runs through XWayland (the X11 grab would see X windows only there).
bool UsesPortalCapture(TDisplaySession Session);

// The screen grab for Session: the portal grabber (asking nothing until its first Grab) in a
// Wayland session, else the X11 grabber on $DISPLAY with Options.Quality (the do-nothing one
// when no X display answers).
std::unique_ptr<IScreenGrabber> CreateSessionScreenGrabber(TDisplaySession Session,
                                                           TPortalGrabberOptions Options);
