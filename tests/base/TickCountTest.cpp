/*
 * Checks the wrapping 32-bit tick arithmetic and that TickCount32 advances in milliseconds of real
 * time.
 */
#include "base/TickCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(TickCount, DifferencesHoldAcrossTheWrap)
{
    struct TCase {
        std::uint32_t From;
        std::uint32_t To;
        std::uint32_t Difference;
    };
    const TCase cases[] = {
        {100, 250, 150},         {0xFFFFFFF0u, 0x10u, 0x20u}, // across the wrap
        {0xFFFFFFFFu, 0u, 1u},   {5, 5, 0},
        {250, 100, 0xFFFFFF6Au}, // "earlier" reads as almost 2^32 later
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TickDifference(c.From, c.To), c.Difference) << c.From << " -> " << c.To;
    }
    // From 0xFFFFFF00 to 0x10 is 0x100 + 0x10 = 0x110 ticks, so 0x110 has elapsed but 0x111 has
    // not.
    EXPECT_TRUE(TickElapsed(0xFFFFFF00u, 0x00000010u, 0x110u));
    EXPECT_FALSE(TickElapsed(0xFFFFFF00u, 0x00000010u, 0x111u));
}

TEST(TickCount, FollowsTheSteadyClockInMilliseconds)
{
    const std::uint32_t before = TickCount32();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint32_t passed = TickDifference(before, TickCount32());
    EXPECT_GE(passed, 30u);
    // The upper bound only catches a wrong unit or a wildly wrong reading; sleeping may overshoot.
    EXPECT_LT(passed, 5000u);
}

} // namespace
