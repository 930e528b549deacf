#pragma once

#include <array>

#include <QIcon>

// Resource paths of the program's own icons (24 x 24 line drawings, white on the dark window,
// except the program icon and the device pictures).
inline constexpr const char* ICON_PROGRAM = ":/halovane.svg";

// Left column: section buttons and device pictures.
inline constexpr const char* ICON_SCREEN = ":/icons/monitor.svg";
inline constexpr const char* ICON_MUSIC = ":/icons/music.svg";
inline constexpr const char* ICON_RAINBOW = ":/icons/rainbow.svg";
inline constexpr const char* ICON_COLOR_SCHEMES = ":/icons/color-palette.svg";
inline constexpr const char* ICON_PAINT_PALETTE = ":/icons/paint-palette.svg";
inline constexpr const char* ICON_DEVICE_ONLINE = ":/icons/device-online.svg";
inline constexpr const char* ICON_DEVICE_OFFLINE = ":/icons/device-offline.svg";
inline constexpr const char* ICON_INDICATOR = ":/icons/indicator.svg";

// Top-right icon buttons.
inline constexpr const char* ICON_BIND_DEVICE = ":/icons/link.svg";
inline constexpr const char* ICON_LANGUAGE = ":/icons/language.svg";
inline constexpr const char* ICON_HELP = ":/icons/help.svg";
inline constexpr const char* ICON_SETTINGS = ":/icons/settings.svg";
inline constexpr const char* ICON_LIGHT_OFF = ":/icons/power.svg";

// Music section: previous / next drawing mode.
inline constexpr const char* ICON_BACK = ":/icons/back.svg";
inline constexpr const char* ICON_FORWARD = ":/icons/forward.svg";

// Image scheme: "open image".
inline constexpr const char* ICON_OPEN_IMAGE = ":/icons/framed-picture.svg";

// Section buttons 1..5, in section order.
inline constexpr std::array<const char*, 5> SECTION_ICONS{ICON_SCREEN, ICON_MUSIC, ICON_RAINBOW,
                                                          ICON_COLOR_SCHEMES, ICON_PAINT_PALETTE};

// Music mode buttons 1..8, in mode order.
inline constexpr std::array<const char*, 8> MUSIC_MODE_ICONS{
    ":/icons/audio-wave.svg", ":/icons/drum.svg",          ":/icons/color-wheel.svg",
    ":/icons/swipe-up.svg",   ":/icons/shooting-star.svg", ":/icons/beach-ball.svg",
    ":/icons/flower.svg",     ":/icons/cube.svg"};

// Effect buttons 1..8, in effect order.
inline constexpr std::array<const char*, 8> EFFECT_ICONS{
    ICON_RAINBOW,           ":/icons/water.svg",  ":/icons/breathing.svg", ":/icons/sunrise.svg",
    ":/icons/sparkles.svg", ":/icons/target.svg", ":/icons/snowflake.svg", ":/icons/warning.svg"};

// Registers the compiled-in resources; safe to call more than once.
void InitUiResources();

// An icon from the program's resources (registers them first).
QIcon LoadIcon(const char* Path);
