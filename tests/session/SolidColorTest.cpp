// The power limit of solid colours and the items of the common-colours section.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "session/SolidColor.h"
#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"

// The limit is a share of white's channel sum 765, and any percent under 70 is raised to 70. At 70
// the cap is 765 * 70 / 100 = 535: 0xB2B2B3 sums to exactly 535 and is kept, while 0xB2B3B3 sums
// to 536 and each channel becomes c * 535 / 536 rounded down, 178 to 177 and 179 to 178. At 80 the
// cap is 612, so white falls to 204, 0xCC.
TEST(SolidColorLimit, KeepsTheChannelSumWithinTheShareOfWhite)
{
    struct TCase {
        TColor Color;
        std::int32_t Percent;
        TColor Expected;
    };
    const TCase Cases[] = {
        {0xFFFFFF, 60, 0xB2B2B2},  {0xFFFFFF, 80, 0xCCCCCC},
        {0xFFFFFF, 100, 0xFFFFFF}, {0xFFFFFF, 20, 0xB2B2B2}, // raised to 70 %
        {0x0000FF, 60, 0x0000FF},  {0x000000, 60, 0x000000},
        {0x00FFFF, 60, 0x00FFFF},  {0xB2B2B3, 60, 0xB2B2B3}, // sum 535: within
        {0xB2B3B3, 60, 0xB1B2B2}, // sum 536: each channel scaled, rounded down
        {0xFFFFCC, 60, 0xBFBF98},  {0xFFFFFF, INT_MAX, 0xFFFFFF},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(LimitSolidColorBrightness(C.Color, C.Percent), C.Expected)
            << std::hex << C.Color << " at " << std::dec << C.Percent << "%";
}

TEST(SolidColorLimit, CommonColourItems)
{
    TAmbientConfig Config("unused.ini");
    // Slot 0 is not reachable through any item.
    Config.CustColors = {0, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555};
    struct TCase {
        std::int32_t Item;
        std::optional<TColor> Expected;
    };
    // Items 1..21 come from the built-in table, item 21 being white. Items 22..26 map to
    // CustColors[item - 21], and anything outside 1..26 gives no colour.
    const TCase Cases[] = {
        {-1, std::nullopt}, {0, std::nullopt}, {1, ColorArray[1]}, {21, 0xFFFFFF},
        {22, 0x111111},     {24, 0x333333},    {26, 0x555555},     {27, std::nullopt},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(CommonColorByIndex(C.Item, Config), C.Expected) << "item " << C.Item;
}
