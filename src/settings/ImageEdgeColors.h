#pragma once

#include <array>
#include <string>

#include "settings/Color.h"

// A four-sided palette: a run of colours along each side of the monitor, each side
// in the strip's clockwise order (left bottom-up, top left-to-right, right top-down,
// bottom right-to-left).
struct TImageEdgeColors {
    std::string ColorNameCN;
    std::string ColorNameEN;
    std::string ColorNameTW;
    TColor AverageColor = 0;
    std::array<TColor, 15> LeftColors{};
    std::array<TColor, 30> TopColors{};
    std::array<TColor, 15> RightColors{};
    std::array<TColor, 30> BottomColors{};

    friend bool operator==(const TImageEdgeColors&, const TImageEdgeColors&) = default;
};

// The colour-scheme item number of the user's own picture palette.
inline constexpr int COLORCOMBO_INDEX = 99;
