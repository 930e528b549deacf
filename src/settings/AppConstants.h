#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "settings/Color.h"

// Tables shared by the main window and the settings. Tables numbered from 1 keep their item
// numbers as indices; their entry 0 is unused.

// The 21 fixed solid colours of the common-colours section, items 1..21.
inline constexpr std::array<TColor, 22> ColorArray = {
    0,        0x0000FF, 0x4500FF, 0x6347FF, 0x69B4FF, 0xFF0000, 0xCD3232, 0xFC007C,
    0x800000, 0x00FF00, 0x90FF1E, 0x69E141, 0xCEEB87, 0xFF00FF, 0xD700FF, 0xA500FF,
    0x8C00FF, 0x008080, 0x32CC99, 0x00D394, 0x55D3BA, 0xFFFFFF,
};

// The five default user colours, items 1..5 (the defaults of the settings' CustColors).
inline constexpr std::array<TColor, 6> CustColorArray = {0,        0xFFCC99, 0xFFE5CC,
                                                         0xFFFFFF, 0xCCE8FF, 0x99CCFF};

// Default section titles, sections 1..5.
inline constexpr std::array<std::string_view, 6> arrSesionCaption = {
    "", "屏幕氛围", "音乐律动", "动态效果", "色彩搭配", "常用颜色",
};

// Frame timer interval in milliseconds for the screen-sync speeds 1..4.
inline constexpr std::array<std::int32_t, 5> arrSyncMode = {0, 150, 200, 300, 400};

// Fill and border colours of a styled button in its hot, normal and pressed states.
struct TButtonColorScheme {
    std::string_view Name;
    TColor HotColor;
    TColor NormalColor;
    TColor PressedColor;
    TColor HotBorderColor;
    TColor NormalBorderColor;
    TColor PressedBorderColor;
};

// Section buttons (0 "blue", 1 "pink" for the current one) and effect buttons (2 "effect",
// 3 "effect_active"); indexed from 0.
inline constexpr std::array<TButtonColorScheme, 4> ButtonColorSchemes = {{
    {"blue", 0x492609, 0x60340F, 0x5B2D07, 0x492609, 0x60340F, 0x5B2D07},
    {"pink", 0xB01C86, 0xBB509D, 0xD01D9E, 0xB01C86, 0x634B42, 0xD01D9E},
    {"effect", 0xE75C6C, 0x51372D, 0x873F3F, 0x683531, 0x51372D, 0xE75C6C},
    {"effect_active", 0x683531, 0x873F3F, 0xE75C6C, 0xE75C6C, 0xE18F98, 0xD01D9E},
}};
