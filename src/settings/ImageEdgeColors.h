#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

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

// The 24 preset schemes, indexed by their item number 1..24; entry 0 is an empty scheme.
extern const std::array<TImageEdgeColors, 25> DefaultEdgeColors;

// Upper-case hex of the 0x00BBGGRR value, at least six digits, blue byte first ("0000FF").
std::string ColorToStr(TColor Color);
// Reads hex digits without prefix; empty or non-hex text gives 0; bits above 24 are cleared.
TColor StrToColorEx(std::string_view S);
// The one-line text form kept in config.ini: average colour, then four quoted side lists.
std::string TImageEdgeColorsToString(const TImageEdgeColors& E);
// Reads the text form into E; entries the text does not supply keep their values, names too.
void StringToTImageEdgeColors(std::string_view S, TImageEdgeColors& E);
// Splits at commas outside double quotes; quotes are removed ("" stands for one), and an
// unquoted item also ends at a space or control character.
std::vector<std::string> SplitDelimitedText(std::string_view S);
