#pragma once

class QWidget;

// Window pixel amounts are designed at 96 dots per inch. Qt already maps its logical pixels
// to the screen's density, so a design unit is one logical pixel and DP passes the amount on
// unchanged; scaling here as well would scale twice on high-density screens.

// A design-unit amount in the logical pixels of the given window (or of the screen).
constexpr int DP(int Value, const QWidget* /*Form*/) noexcept
{
    return Value;
}

// A design-unit amount in the logical pixels of the screen.
constexpr int DP(int Value) noexcept
{
    return Value;
}
