#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "settings/Color.h"

// One indicator colour: its name, the value stored and sent to the controller, and the
// swatch drawn on screen (5-bit components, each times 8).
struct TIndColorInfo {
    std::string_view Name;
    std::string_view Hint; // default hint, equal to the name (key "frmConfig.clrbxInd." + Name)
    TColor Value;
    std::uint8_t R5, G5, B5;

    // The swatch colour (each 5-bit component times 8).
    constexpr TColor SwatchColor() const noexcept
    {
        return RGB(static_cast<std::uint8_t>(R5 * 8), static_cast<std::uint8_t>(G5 * 8),
                   static_cast<std::uint8_t>(B5 * 8));
    }
};

inline constexpr std::size_t IND_COLORS_COUNT = 6;

// The indicator colours: every lit channel is 30 of 255 on the controller.
inline constexpr std::array<TIndColorInfo, IND_COLORS_COUNT> IndColorArray{{
    {"White", "White", 0x1E1E1E, 30, 30, 30},
    {"Red", "Red", 0x00001E, 30, 0, 0},
    {"Green", "Green", 0x001E00, 0, 30, 0},
    {"Blue", "Blue", 0x1E0000, 0, 0, 30},
    {"Yellow", "Yellow", 0x001E1E, 30, 30, 0},
    {"Purple", "Purple", 0x1E001E, 30, 0, 30},
}};

// One entry of the auto-off delay list: its text key and Chinese text. The stored setting is
// the entry's index; the seconds come from the device link's table of the same order.
struct TDelayEntry {
    std::string_view Key;
    std::string_view Default;
};

inline constexpr std::array<TDelayEntry, 15> DelayEntries{{
    {"frmConfig.Delay.10s", "10秒"},
    {"frmConfig.Delay.30s", "30秒"},
    {"frmConfig.Delay.1m", "1分钟"},
    {"frmConfig.Delay.3m", "3分钟"},
    {"frmConfig.Delay.5m", "5分钟"},
    {"frmConfig.Delay.10m", "10分钟"},
    {"frmConfig.Delay.15m", "15分钟"},
    {"frmConfig.Delay.20m", "20分钟"},
    {"frmConfig.Delay.30m", "30分钟"},
    {"frmConfig.Delay.45m", "45分钟"},
    {"frmConfig.Delay.1h", "1小时"},
    {"frmConfig.Delay.2h", "2小时"},
    {"frmConfig.Delay.3h", "3小时"},
    {"frmConfig.Delay.5h", "5小时"},
    {"frmConfig.Delay.Never", "从不"},
}};

// Bounds and design position of the brightness track bar (percent).
inline constexpr int BRIGHTNESS_MIN = 50;
inline constexpr int BRIGHTNESS_MAX = 150;
inline constexpr int BRIGHTNESS_DEFAULT = 100;

// The delay list index for a stored AutoOffSecs: itself when 0 <= it < Count, else 0.
int DelayIndexFor(std::int32_t AutoOffSecs, int Count);

// The track bar position of a brightness factor: factor x 100 rounded half to even, held to
// 50..150; the design position for a value that is not a number.
int BrightnessToPosition(double Brightness);

// The index of the indicator colour whose stored value is Color; 0 (White) when none is.
int IndicatorIndexOf(TColor Color);
