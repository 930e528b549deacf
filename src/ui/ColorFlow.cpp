#include "ui/ColorFlow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ColorMath.h"

TColor RainbowColor(double Hue)
{
    const auto channel = [](double degrees) {
        const double s = std::sin(degrees * std::numbers::pi / 180);
        return static_cast<std::uint8_t>(RoundHalfEven((s + 1) * 127));
    };
    return RGB(channel(Hue), channel(Hue + 120), channel(Hue + 240));
}

TColorFlow::TColorFlow()
{
    for (int x = 0; x < RAINBOW_SIZE; ++x)
        FRainbow[static_cast<std::size_t>(x)] = RainbowColor(x);
}

void TColorFlow::Step()
{
    // Both directions advance the offset; the picture's index rule sets the travel.
    FShift += FSpeed;
    if (FShift > RAINBOW_SIZE - 1)
        FShift -= RAINBOW_SIZE;
    if (FShift < 0)
        FShift += RAINBOW_SIZE;
}

void TColorFlow::SetSpeed(int Value)
{
    FSpeed = std::clamp(Value, MIN_SPEED, MAX_SPEED);
}

bool TColorFlow::SetDirection(TFlowDirection Value)
{
    if (Value == FDirection)
        return false;
    FDirection = Value;
    return true;
}

int TColorFlow::RainbowIndex(int Column, int Width) const noexcept
{
    // Left to right: the hue falls by one per column, so a growing offset moves the pattern
    // right. Right to left mirrors it: the hue rises per column and the pattern moves left.
    const int k =
        FDirection == TFlowDirection::fdLeftToRight ? Width - Column + FShift : Column + FShift;
    return ((k % RAINBOW_SIZE) + RAINBOW_SIZE) % RAINBOW_SIZE;
}

TColor TColorFlow::ColumnColor(int Column, int Width) const noexcept
{
    return FRainbow[static_cast<std::size_t>(RainbowIndex(Column, Width))];
}
