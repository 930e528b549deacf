#pragma once

#include <optional>
#include <span>
#include <string>

#include "settings/Color.h"
#include "sim/VirtualController.h"

// Draws the strip round a rectangle as terminal text with 24-bit background colours, in the
// buffer order: left side upwards, top rightwards, right side downwards, bottom leftwards.
// Uses Layout when its total matches the colour count, otherwise spreads the LEDs evenly.
std::string RenderStripPreview(std::span<const TColor> Colors,
                               const std::optional<TSimLayout>& Layout);

// The side lengths used for Count LEDs when no matching layout is known.
TSimLayout LayoutForCount(int Count);
