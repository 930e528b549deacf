#pragma once

#include <cstddef>

// The scheme record and the four schemes live with the other constant tables of the settings;
// one definition, so the window can use both headers in one file.
#include "settings/AppConstants.h"

// Indexes into ButtonColorSchemes.
inline constexpr std::size_t SCHEME_SECTION = 0;        // a section button not shown
inline constexpr std::size_t SCHEME_SECTION_ACTIVE = 1; // the section button shown
inline constexpr std::size_t SCHEME_EFFECT = 2;         // an effect button not playing
inline constexpr std::size_t SCHEME_EFFECT_ACTIVE = 3;  // the effect button playing
