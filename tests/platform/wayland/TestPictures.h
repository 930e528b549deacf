#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/TestProducer.h"
#include "settings/Color.h"

using TRgb = std::array<std::uint8_t, 3>;

inline constexpr TRgb RED{200, 20, 20};
inline constexpr TRgb GREEN{20, 200, 20};
inline constexpr TRgb BLUE{20, 20, 200};
inline constexpr TRgb YELLOW{200, 200, 20};
inline constexpr TRgb GREY{90, 90, 90};
inline constexpr TRgb BLACK{0, 0, 0};

// The strip's colour value of C.
TColor ColorOf(TRgb C);

// Left red, top green, right blue and bottom yellow bands of 16 pixels, grey inside, between
// rows Top and Bottom; black bars (a letterboxed film) above and below.
TTestPicture SidesPicture(int W, int H, int Top, int Bottom);

// The strip's colours (3 left, 4 top, 3 right, 4 bottom LEDs) for Picture, from a reduction made
// here (the pictures are uniform in each 4x4 block, so any reduction gives the same image).
std::vector<TColor> StripFor(const TTestPicture& Picture);

// Writes Picture as a PNG file; false when it cannot.
bool SavePng(const TTestPicture& Picture, const std::string& Path);
