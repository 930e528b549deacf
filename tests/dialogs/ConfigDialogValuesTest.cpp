/*
 * Checks the pure helpers behind the configuration dialog: a delay index outside 0 to count-1
 * falls back to entry 0, brightness maps to a track-bar position of brightness times 100, rounded
 * half to even and held within 50 to 150 with NaN giving 100, and an unknown indicator colour
 * selects entry 0, white.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "dialogs/ConfigDialogValues.h"

TEST(ConfigDialogValues, DelayIndexOutsideTheListSelectsTheFirstEntry)
{
    EXPECT_EQ(DelayIndexFor(20, 15), 0);
    EXPECT_EQ(DelayIndexFor(-3, 15), 0);
    EXPECT_EQ(DelayIndexFor(15, 15), 0);
    EXPECT_EQ(DelayIndexFor(14, 15), 14);
    EXPECT_EQ(DelayIndexFor(0, 15), 0);
    EXPECT_EQ(DelayEntries[0].Default, "10秒");
    EXPECT_EQ(DelayEntries[14].Key, "frmConfig.Delay.Never");
}

TEST(ConfigDialogValues, BrightnessRoundsHalfToEvenWithinTheTrackBar)
{
    struct TCase {
        double Brightness;
        int Position;
    };
    // 0.625 gives 62.5, which rounds to the even 62; 0.875 gives 87.5, which rounds to 88; 1.51
    // would be 151 and is held at 150.
    const TCase Cases[] = {
        {0.3, 50},
        {1.0, 100},
        {0.625, 62},
        {0.875, 88},
        {1.5, 150},
        {1.51, 150},
        {9e300, 150},
        {-9e300, 50},
        {std::numeric_limits<double>::infinity(), 150},
        {std::numeric_limits<double>::quiet_NaN(), 100},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(BrightnessToPosition(C.Brightness), C.Position) << C.Brightness;
}

TEST(ConfigDialogValues, UnknownIndicatorColourSelectsWhite)
{
    EXPECT_EQ(IndicatorIndexOf(0x123456), 0);
    EXPECT_EQ(IndColorArray[0].Value, 0x1E1E1Eu);
    // Indicator values keep blue in the high byte, so 0x1E0000 finds the blue entry.
    EXPECT_EQ(IndicatorIndexOf(0x1E0000), 3) << "blue";
    EXPECT_EQ(IndicatorIndexOf(0x1E001E), 5) << "purple";
    EXPECT_EQ(IndColorArray[1].SwatchColor(), 0x0000F0u) << "red swatch drawn at 240";
}
