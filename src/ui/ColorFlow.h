#pragma once

#include <array>
#include <cstdint>

#include "settings/Color.h"

// Which way the rainbow of the colour flow bar travels.
enum class TFlowDirection : std::uint8_t {
    fdLeftToRight = 0,
    fdRightToLeft = 1,
};

// The rainbow colour of a hue in degrees: each channel round((sin(angle) + 1) * 127) at the
// hue, the hue + 120 and the hue + 240 degrees, so every channel lies in 0..254.
TColor RainbowColor(double Hue);

// The scrolling rainbow of the colour flow bar without any drawing: the offset into a
// 360-entry rainbow strip, its speed and direction, and the colour of each column.
class TColorFlow {
public:
    static constexpr int RAINBOW_SIZE = 360;
    static constexpr int MIN_SPEED = 1;
    static constexpr int MAX_SPEED = 20;

    // Offset 0, speed 20, left to right, the rainbow strip filled.
    TColorFlow();

    // One animation step: the offset moves by the speed and wraps into 0..359.
    void Step();

    // Sets the speed, clamped to 1..20.
    void SetSpeed(int Value);
    int Speed() const noexcept { return FSpeed; }

    // Sets the direction; returns true when it changed (the picture must be redrawn).
    bool SetDirection(TFlowDirection Value);
    TFlowDirection Direction() const noexcept { return FDirection; }

    // Current offset into the rainbow, 0..359.
    int Shift() const noexcept { return FShift; }

    // Index into the rainbow of column Column (0-based) of a picture Width columns wide.
    int RainbowIndex(int Column, int Width) const noexcept;

    // Colour of column Column of a picture Width columns wide.
    TColor ColumnColor(int Column, int Width) const noexcept;

    // The rainbow strip: entry x holds RainbowColor(x).
    const std::array<TColor, RAINBOW_SIZE>& Rainbow() const noexcept { return FRainbow; }

private:
    int FShift = 0;
    int FSpeed = MAX_SPEED;
    TFlowDirection FDirection = TFlowDirection::fdLeftToRight;
    std::array<TColor, RAINBOW_SIZE> FRainbow{};
};
