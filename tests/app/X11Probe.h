#pragma once

#include <cstdint>
#include <string>

// Small questions to and requests of an X server that the command-line tools do not cover.

// True when some client owns the system-tray selection of screen 0 (a tray host runs).
bool TrayHostPresent(const std::string& Display);
// Sends Window the window manager's close request (WM_DELETE_WINDOW), as a close box does.
bool RequestClose(const std::string& Display, std::uint32_t Window);
// The window that has the keyboard focus; 0 for none (or PointerRoot).
std::uint32_t FocusWindow(const std::string& Display);
