#pragma once

#include "settings/Color.h"

// The background of every area of the main window.
inline constexpr TColor WINDOW_COLOR = 0x2F1A19;
// Accent text colour (titles, the chosen speed, the image hint).
inline constexpr TColor ACCENT_TEXT_COLOR = 0xFFCD00;

// Accents of the button style families.
inline constexpr TColor ACCENT_WARNING = RGB(0xFF, 0xC1, 0x07);
inline constexpr TColor ACCENT_INFO = RGB(0x0D, 0xCA, 0xF0);
inline constexpr TColor ACCENT_CORAL = RGB(0xFF, 0x7F, 0x50);
