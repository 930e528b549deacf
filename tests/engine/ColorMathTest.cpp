/*
 * Pins the integer colour arithmetic with worked cases: half-even and half-away rounding, 64-bit
 * MulDiv, the strip correction (saturation 1.5, then brightness), HSL and HSV conversions, channel
 * mixing and the colour wheel. It also covers the errors raised for NaN, overflow, a zero divisor
 * and colours with bits above the low 24. Colours are packed with RGB and read back with GetRValue
 * and its siblings, so 0x0000FF is pure red and 0xFF0000 is pure blue.
 */
#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/ColorMath.h"

TEST(ColorMath, RoundsHalvesToEven)
{
    struct Case {
        double in;
        std::int64_t out;
    };
    // Ties go to the even neighbour for both signs: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    // 0.49999999999999994, the largest double below 0.5, must not round up.
    for (const Case& c : {Case{2.5, 2},
                          {3.5, 4},
                          {112.5, 112},
                          {37.5, 38},
                          {-2.5, -2},
                          {-3.5, -4},
                          {0.49999999999999994, 0},
                          {1.4, 1},
                          {1.6, 2},
                          {-0.6, -1}})
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    // NaN and values beyond the int64 range (1e19 exceeds about 9.22e18) throw out_of_range
    // instead of converting.
    EXPECT_THROW(RoundHalfEven(std::nan("")), std::out_of_range);
    EXPECT_THROW(RoundHalfEven(1e19), std::out_of_range);
}

TEST(ColorMath, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        std::int32_t a, b, c, out;
    };
    // Halves round away from zero whatever the signs: 1*3/2 = 1.5 gives 2, and -1*-3/-2 = -1.5
    // gives -2. A plain case: 1*269/15 = 17.93 gives 18.
    for (const Case& t : {Case{1, 269, 15, 18},
                          {14, 269, 15, 251},
                          {1, 3, 2, 2},
                          {-1, 3, 2, -2},
                          {1, -3, 2, -2},
                          {-1, -3, -2, -2},
                          {5, 2, 4, 3},
                          {1, 480, 33, 15},
                          {2, 480, 33, 29},
                          {3, 480, 33, 44},
                          {1, 1, 3, 0},
                          // the product needs 64 bits
                          {2000000000, 2000000000, 2000000000, 2000000000},
                          {std::numeric_limits<std::int32_t>::min(), 1, 1,
                           std::numeric_limits<std::int32_t>::min()}})
        EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.out) << t.a << '*' << t.b << '/' << t.c;
    // A zero divisor is a domain error. A quotient outside int32, such as 4e9 or the negated int32
    // minimum, is an overflow error.
    EXPECT_THROW(MulDiv(1, 2, 0), std::domain_error);
    EXPECT_THROW(MulDiv(2000000000, 2, 1), std::overflow_error);
    EXPECT_THROW(MulDiv(std::numeric_limits<std::int32_t>::min(), -1, 1), std::overflow_error);
}

TEST(ColorMath, StripCorrectionExamples)
{
    struct Case {
        TColor in;
        double brightness;
        TColor out;
    };
    // Worked example: RGB(200,100,100) at saturation 1.5 becomes (225,75,75). At brightness 0.5 it
    // becomes (112,38,38), because 112.5 and 37.5 round half to even.
    const Case cases[] = {
        {RGB(200, 100, 100), 1.0, RGB(225, 75, 75)},
        {RGB(200, 100, 100), 0.5, RGB(112, 38, 38)},
        {RGB(30, 60, 90), 1.0, RGB(15, 60, 105)},
        {RGB(128, 128, 128), 1.0, RGB(128, 128, 128)},
        {RGB(255, 255, 255), 0.5, RGB(128, 128, 128)},
        {RGB(1, 1, 1), 0.5, RGB(0, 0, 0)},
        {RGB(3, 3, 3), 0.5, RGB(2, 2, 2)},
        {RGB(255, 0, 0), 1.0, RGB(255, 0, 0)},
        {RGB(0, 255, 0), 1.0, RGB(0, 255, 0)},
        {RGB(0, 0, 255), 1.0, RGB(0, 0, 255)},
        {RGB(200, 100, 100), 1.5, RGB(255, 112, 112)}, // clamped at 255, 112.5 to even
    };
    for (const Case& c : cases) {
        // Saturation is always applied, and brightness only when it differs from 1.0.
        const TColor saturated = AdjustSaturation(c.in, 1.5);
        const TColor out =
            c.brightness == 1.0 ? saturated : AdjustBrightness(saturated, c.brightness);
        EXPECT_EQ(out, c.out) << std::hex << c.in << " at " << c.brightness;
    }
}

TEST(ColorMath, HslRoundTripAndTieOrder)
{
    // Red wins a tie for the largest channel, then green.
    EXPECT_DOUBLE_EQ(RGBToHSL(255, 255, 0).H, 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(RGBToHSL(0, 255, 255).H, 0.5);
    EXPECT_DOUBLE_EQ(RGBToHSL(255, 0, 255).H, 5.0 / 6.0);
    for (TColor c : {RGB(12, 200, 77), RGB(250, 3, 99), RGB(0, 0, 0), RGB(90, 90, 91)}) {
        const THSL hsl = RGBToHSL(GetRValue(c), GetGValue(c), GetBValue(c));
        EXPECT_EQ(HSLToRGB(hsl.H, hsl.S, hsl.L), c) << std::hex << c;
        EXPECT_EQ(AdjustSaturation(c, 1.0), c);
    }
    // Factor 0 removes saturation entirely: lightness (200+100)/2 = 150 gives grey (150,150,150).
    EXPECT_EQ(AdjustSaturation(RGB(200, 100, 100), 0.0), RGB(150, 150, 150));
}

TEST(ColorMath, HsvExamples)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double h, s, v;
        TColor out;
    };
    // Hue is taken modulo 360, so 480 and -240 both land on green. S and V are clamped to 0..1:
    // 2.0 and 1.5 act as 1, and -1 acts as 0, giving white. Any NaN or infinite input yields
    // black.
    const Case cases[] = {
        {0, 1, 1, 0x0000FF},
        {120, 1, 1, 0x00FF00},
        {480, 1, 1, 0x00FF00},
        {-240, 1, 1, 0x00FF00},
        {240, 1, 1, 0xFF0000},
        {30, 1, 1, RGB(255, 128, 0)},
        {180, 0.8, 0.6, RGB(31, 153, 153)},
        {359.9999, 1, 1, RGB(255, 0, 0)},
        {0, 0, 0.5, RGB(128, 128, 128)},
        {60, 2.0, 1.5, RGB(255, 255, 0)},
        {90, -1, 1, 0xFFFFFF},
        {nan, 1, 1, 0},
        {inf, 1, 1, 0},
        {0, nan, 1, 0},
        {0, 1, -inf, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HSVtoColor(c.h, c.s, c.v), c.out) << c.h << ' ' << c.s << ' ' << c.v;
        EXPECT_EQ(HSVToRGB(c.h, c.s, c.v), c.out);
    }
}

TEST(ColorMath, SinglePrecisionHsl)
{
    struct Case {
        float h, s, l;
        TColor out;
    };
    const Case cases[] = {
        {0, 1, 0.5f, RGB(255, 0, 0)},   {120, 1, 0.5f, RGB(0, 255, 0)},
        {240, 1, 0.5f, RGB(0, 0, 255)}, {0, 1, 1, RGB(255, 255, 255)},
        {0, 1, 0, RGB(0, 0, 0)},        {200, 0, 0.5f, RGB(128, 128, 128)},
        {30, 3, 2, RGB(255, 255, 255)}, // S and L clamped
        {360, 1, 0.5f, RGB(255, 0, 0)}, // one turn folds once per channel
        {700, 1, 0.5f, RGB(0, 0, 85)}   // beyond 600 degrees red stays at p (340 would be red)
    };
    for (const Case& c : cases)
        EXPECT_EQ(HSLToColor(c.h, c.s, c.l), c.out) << c.h << ' ' << c.s << ' ' << c.l;
}

TEST(ColorMath, InterpolateColorMixesChannels)
{
    EXPECT_EQ(InterpolateColor(RGB(0, 100, 255), RGB(200, 0, 255), 0.5), RGB(100, 50, 255));
    EXPECT_EQ(InterpolateColor(RGB(0, 0, 0), RGB(5, 3, 1), 0.5), RGB(2, 2, 0)); // 2.5, 1.5, 0.5
    EXPECT_EQ(InterpolateColor(RGB(10, 20, 30), RGB(90, 80, 70), 0.0), RGB(10, 20, 30));
    EXPECT_EQ(InterpolateColor(RGB(10, 20, 30), RGB(90, 80, 70), 1.0), RGB(90, 80, 70));
    // A mix factor above 1 is rejected as out of range.
    EXPECT_THROW(InterpolateColor(RGB(0, 0, 0), RGB(255, 0, 0), 1.5), std::out_of_range);
}

TEST(ColorMath, TopByteIsRangeError)
{
    // 0x80000005 has a bit above the low 24, which the adjust and interpolate functions reject, in
    // either interpolate argument.
    const TColor bad = 0x80000005;
    EXPECT_THROW(AdjustSaturation(bad, 1.5), std::out_of_range);
    EXPECT_THROW(AdjustBrightness(bad, 0.5), std::out_of_range);
    EXPECT_THROW(InterpolateColor(bad, 0, 0.5), std::out_of_range);
    EXPECT_THROW(InterpolateColor(0, 0x01000000, 0.5), std::out_of_range);
    // Brightness above 1 is allowed and clamps per channel: 200*2 caps at 255, and 10*2 gives 20.
    EXPECT_NO_THROW(AdjustBrightness(0xFFFFFF, 2.0));
    EXPECT_EQ(AdjustBrightness(RGB(200, 10, 0), 2.0), RGB(255, 20, 0));
}

TEST(ColorMath, WheelPositions)
{
    struct Case {
        std::uint8_t pos;
        TColor out;
    };
    // Wheel runs from red at 0 to green at 85, blue at 170 and back to red at 255. 42 lands
    // between red and green as (129,126,0).
    for (const Case& c : {Case{0, RGB(255, 0, 0)},
                          {85, RGB(0, 255, 0)},
                          {170, RGB(0, 0, 255)},
                          {255, RGB(255, 0, 0)},
                          {42, RGB(129, 126, 0)},
                          {128, RGB(0, 126, 129)}})
        EXPECT_EQ(Wheel(c.pos), c.out) << int(c.pos);
}
