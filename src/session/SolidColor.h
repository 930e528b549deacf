#pragma once

#include <cstdint>
#include <optional>

#include "settings/Color.h"

class TAmbientConfig;

// Channel sum of white (3 x 255): the power budget of a solid colour is a share of it.
inline constexpr std::int32_t WHITE_POWER = 765;
// The smallest share of white a solid colour may use, in percent.
inline constexpr std::int32_t SOLID_COLOR_MIN_PERCENT = 70;
// Item numbers of the common-colours section: 1..21 fixed colours, 22..26 the user's five.
inline constexpr std::int32_t FIXED_COLOR_COUNT = 21;
inline constexpr std::int32_t COMMON_COLOR_COUNT = 26;

// Scales Color down so its channel sum stays within max(Percent, 70) % of white's; a colour
// already within the budget (and black) is returned unchanged. Keeps the strip's current draw
// for a solid frame under what the power supply is sized for.
TColor LimitSolidColorBrightness(TColor Color, std::int32_t Percent);

// The colour of common-colour item Index: ColorArray for 1..21, the user's colours for
// 22..26; nothing for any other number.
std::optional<TColor> CommonColorByIndex(std::int32_t Index, const TAmbientConfig& Config);
