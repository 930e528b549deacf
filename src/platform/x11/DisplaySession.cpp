/*
 * Decides what kind of graphical session the process runs in. DetectDisplaySession gathers two
 * environment variables and a trial X connection, and ClassifyDisplaySession turns those facts
 * into one of four kinds, which ScreenCaptureAvailable and DescribeDisplaySession then read. The
 * classifier reads no environment itself, so any combination of facts can be passed to it
 * directly.
 */
#include "platform/x11/DisplaySession.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

std::string_view EnvOrEmpty(const char* Name)
{
    const char* v = std::getenv(Name);
    // An unset variable yields an empty view, which the classifier treats the same as a variable
    // set to the empty string.
    return v != nullptr ? std::string_view(v) : std::string_view();
}

} // namespace

TDisplaySession ClassifyDisplaySession(bool XReachable, std::string_view WaylandDisplay,
                                       std::string_view SessionType)
{
    // Either signal alone marks a Wayland session; for example, WAYLAND_DISPLAY unset but
    // XDG_SESSION_TYPE equal to "wayland", with an X server answering, gives dsnWaylandXWayland.
    const bool wayland = !WaylandDisplay.empty() || SessionType == "wayland";
    if (wayland)
        return XReachable ? TDisplaySession::dsnWaylandXWayland : TDisplaySession::dsnWaylandOnly;
    return XReachable ? TDisplaySession::dsnX11 : TDisplaySession::dsnNoDisplay;
}

bool XDisplayReachable(const std::string& DisplayName)
{
    // A null name makes xcb fall back to $DISPLAY; a failed xcb_connect still returns a connection
    // object, so the error check decides, not a null test.
    xcb_connection_t* c = xcb_connect(DisplayName.empty() ? nullptr : DisplayName.c_str(), nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c); // also frees a connection that failed
    return ok;
}

TDisplaySession DetectDisplaySession()
{
    return ClassifyDisplaySession(XDisplayReachable(), EnvOrEmpty("WAYLAND_DISPLAY"),
                                  EnvOrEmpty("XDG_SESSION_TYPE"));
}

bool ScreenCaptureAvailable(TDisplaySession Session)
{
    return Session == TDisplaySession::dsnX11 || Session == TDisplaySession::dsnWaylandXWayland;
}

const char* DescribeDisplaySession(TDisplaySession Session)
{
    switch (Session) {
    case TDisplaySession::dsnX11:
        return "X11 session: screen capture available";
    case TDisplaySession::dsnWaylandXWayland:
        return "Wayland session with XWayland: screen capture sees only X11 windows";
    case TDisplaySession::dsnWaylandOnly:
        return "Wayland session without an X display: screen capture is not available";
    case TDisplaySession::dsnNoDisplay:
        return "no display reachable: screen capture is not available";
    }
    // Reached only for a value outside the four enumerators, such as one cast from a stored byte.
    return "unknown session";
}
