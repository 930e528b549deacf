#include <gtest/gtest.h>

#include "ui/SlideAnimation.h"

namespace {

// Runs the slide with a tick every StepMs; returns the Lefts seen and the final Left.
std::vector<int> RunSlide(TSlideAnimation& S, int Left, std::uint32_t Start, std::uint32_t StepMs)
{
    std::vector<int> Seen;
    bool Finished = false;
    for (std::uint32_t t = Start + StepMs; !Finished && Seen.size() < 100; t += StepMs) {
        Left = S.Tick(Left, t, Finished);
        Seen.push_back(Left);
    }
    return Seen;
}

} // namespace

TEST(SlideAnimation, AlreadyThereStartsNothing)
{
    TSlideAnimation S;
    EXPECT_FALSE(S.Start(-390, -390, 1, 1000));
    EXPECT_EQ(S.MoveDirection, TMoveDirection::mdNone);
}

TEST(SlideAnimation, EndsExactlyOnTheTargetWithinAboutHalfASecond)
{
    const struct {
        int From, To;
        std::uint32_t TickMs;
        TMoveDirection Direction;
        int Step;
    } Cases[] = {
        {260, -2340, 50, TMoveDirection::mdLeft, 260},  // section 1 to 5
        {-2340, 260, 50, TMoveDirection::mdRight, 260}, // back
        {260, -390, 50, TMoveDirection::mdLeft, 65},    // neighbours
        {-393, -390, 50, TMoveDirection::mdRight, 1},   // a short distance: one pixel a tick
        {260, -1690, 180, TMoveDirection::mdLeft, 195}, // a late timer
        {-1040, -1043, 50, TMoveDirection::mdLeft, 1},
        {260, -390, 700, TMoveDirection::mdLeft,
         65}, // a timer far too late: one step, then the end
    };
    for (const auto& C : Cases) {
        TSlideAnimation S;
        const std::uint32_t Start = 0xFFFFFF00u; // the tick count wraps during the slide
        ASSERT_TRUE(S.Start(C.From, C.To, 1, Start));
        EXPECT_EQ(S.MoveDirection, C.Direction) << C.From << "->" << C.To;
        EXPECT_EQ(S.MoveStep, C.Step) << C.From << "->" << C.To;
        const std::vector<int> Seen = RunSlide(S, C.From, Start, C.TickMs);
        ASSERT_FALSE(Seen.empty());
        EXPECT_EQ(Seen.back(), C.To) << C.From << "->" << C.To;
        // Never much more than half a second: at most one tick after 500 ms.
        EXPECT_LE((Seen.size() - 1) * C.TickMs, TSlideAnimation::MAX_SLIDE_MS + C.TickMs)
            << C.From << "->" << C.To;
        // Linear and monotonic towards the target.
        for (std::size_t i = 1; i < Seen.size(); ++i)
            EXPECT_TRUE(C.Direction == TMoveDirection::mdLeft ? Seen[i] <= Seen[i - 1]
                                                              : Seen[i] >= Seen[i - 1]);
    }
}

TEST(SlideAnimation, OvershootIsCorrectedOnTheNextTick)
{
    TSlideAnimation S;
    ASSERT_TRUE(S.Start(0, 25, 1, 0)); // step 2 (25 / 10): 24, then 26 passes the target
    bool Finished = false;
    int Left = 24;
    Left = S.Tick(Left, 100, Finished);
    EXPECT_EQ(Left, 26);
    EXPECT_FALSE(Finished);
    Left = S.Tick(Left, 150, Finished);
    EXPECT_EQ(Left, 25);
    EXPECT_TRUE(Finished);
}
