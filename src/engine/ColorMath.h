#pragma once

#include <cstdint>

#include "settings/Color.h"

// Colour arithmetic shared by the strip model, the effects and the UI.
// Conversions round halves to the even neighbour; a channel that does not fit 0..255
// after rounding, or a colour with its top byte set, raises std::out_of_range.

// Rounds to the nearest integer, halves to even; NaN or a value beyond 64 bits throws.
std::int64_t RoundHalfEven(double Value);

// a * b / c with a 64-bit product, rounded to nearest with halves away from zero.
// Throws std::domain_error when c is 0 and std::overflow_error when the result leaves 32 bits.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// Throws std::out_of_range when Color has its top byte set (not a plain 0x00BBGGRR value).
void CheckColor(TColor Color);

// Hue, saturation and lightness, each 0..1.
struct THSL {
    double H = 0;
    double S = 0;
    double L = 0;
};

// Splits three 0..255 channels into hue, saturation and lightness (double precision).
THSL RGBToHSL(std::uint8_t R, std::uint8_t G, std::uint8_t B);

// One channel of the HSL to RGB conversion for hue position t (p, q as in HSLToRGB).
double HueToRGB(double p, double q, double t);

// Builds a colour from hue, saturation and lightness, each 0..1 (double precision).
TColor HSLToRGB(double H, double S, double L);

// Multiplies the colour's HSL saturation by Factor (clamped to 0..1) for the strip's boost.
TColor AdjustSaturation(TColor Color, double Factor);

// Scales each channel by Factor with rounding, clamped to 0..255: the user's brightness.
TColor AdjustBrightness(TColor Color, double Factor);

// Mixes two colours channel by channel: Color1 at Ratio 0, Color2 at Ratio 1.
TColor InterpolateColor(TColor Color1, TColor Color2, double Ratio);

// Colour of hue H (degrees, any value), saturation S and value V (0..1); black for NaN/inf.
TColor HSVtoColor(double H, double S, double V);

// The same conversion as HSVtoColor under the second name the effects use.
TColor HSVToRGB(double H, double S, double V);

// Single-precision HSL colour, H in degrees (no reduction to one turn), S and L clamped.
TColor HSLToColor(float H, float S, float L);

// The colour wheel over 0..255: 0 red, 85 green, 170 blue, 255 red again.
TColor Wheel(std::uint8_t Pos);
