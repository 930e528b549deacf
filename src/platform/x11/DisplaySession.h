#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What kind of graphical session the program runs in, as far as screen capture cares.
enum class TDisplaySession : std::uint8_t {
    dsnX11 = 0,             // an X session: capture works
    dsnWaylandXWayland = 1, // Wayland with a reachable X server: capture sees X windows only
    dsnWaylandOnly = 2,     // Wayland without a reachable X display: no capture
    dsnNoDisplay = 3,       // no graphical session at all: no capture
};

// Classifies from facts: whether an X display answered, and the session's WAYLAND_DISPLAY
// and XDG_SESSION_TYPE values (empty when unset).
TDisplaySession ClassifyDisplaySession(bool XReachable, std::string_view WaylandDisplay,
                                       std::string_view SessionType);

// True when an X server answers on DisplayName (empty: $DISPLAY).
bool XDisplayReachable(const std::string& DisplayName = {});

// Classifies this process's session from its environment and a connection attempt.
TDisplaySession DetectDisplaySession();

// True for the sessions in which the X11 grabber can capture the screen.
bool ScreenCaptureAvailable(TDisplaySession Session);

// One English line for diagnostics (standard error) describing the session and capture.
const char* DescribeDisplaySession(TDisplaySession Session);
