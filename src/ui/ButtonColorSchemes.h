#pragma once

#include <array>
#include <string_view>

#include "settings/Color.h"

// Fill and border colours of a styled button's hot, normal and pressed states.
struct TButtonColorScheme {
    std::string_view Name;
    TColor HotColor;
    TColor NormalColor;
    TColor PressedColor;
    TColor HotBorderColor;
    TColor NormalBorderColor;
    TColor PressedBorderColor;
};

// Indexes into ButtonColorSchemes.
inline constexpr std::size_t SCHEME_SECTION = 0;        // a section button not shown
inline constexpr std::size_t SCHEME_SECTION_ACTIVE = 1; // the section button shown
inline constexpr std::size_t SCHEME_EFFECT = 2;         // an effect button not playing
inline constexpr std::size_t SCHEME_EFFECT_ACTIVE = 3;  // the effect button playing

// The section and effect buttons' colour schemes.
inline constexpr std::array<TButtonColorScheme, 4> ButtonColorSchemes{{
    {"blue", 0x492609, 0x60340F, 0x5B2D07, 0x492609, 0x60340F, 0x5B2D07},
    {"pink", 0xB01C86, 0xBB509D, 0xD01D9E, 0xB01C86, 0x634B42, 0xD01D9E},
    {"effect", 0xE75C6C, 0x51372D, 0x873F3F, 0x683531, 0x51372D, 0xE75C6C},
    {"effect_active", 0x683531, 0x873F3F, 0xE75C6C, 0xE75C6C, 0xE18F98, 0xD01D9E},
}};
