/*
 * Caps a solid colour's channel sum at a share of white's, and maps common-colour item numbers
 * onto the fixed table or the user's own colours.
 */
#include "session/SolidColor.h"

#include <algorithm>

#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"

TColor LimitSolidColorBrightness(TColor Color, std::int32_t Percent)
{
    Percent = std::max(Percent, SOLID_COLOR_MIN_PERCENT);
    const std::int64_t r = GetRValue(Color);
    const std::int64_t g = GetGValue(Color);
    const std::int64_t b = GetBValue(Color);
    const std::int64_t Sum = r + g + b;
    // Worked: Percent 60 is raised to 70, so Budget = 70 * 765 / 100 = 535; white sums 765, so
    // each channel becomes 255 * 535 / 765 = 178 after truncation.
    const std::int64_t Budget = static_cast<std::int64_t>(Percent) * WHITE_POWER / 100;
    if (Sum > 0 && Sum > Budget)
        return RGB(static_cast<std::uint8_t>(r * Budget / Sum),
                   static_cast<std::uint8_t>(g * Budget / Sum),
                   static_cast<std::uint8_t>(b * Budget / Sum));
    return Color;
}

std::optional<TColor> CommonColorByIndex(std::int32_t Index, const TAmbientConfig& Config)
{
    if (Index > FIXED_COLOR_COUNT && Index <= COMMON_COLOR_COUNT)
        return Config.CustColors[static_cast<std::size_t>(Index - FIXED_COLOR_COUNT)];
    if (Index >= 1 && Index <= FIXED_COLOR_COUNT)
        return ColorArray[static_cast<std::size_t>(Index)];
    return std::nullopt;
}
