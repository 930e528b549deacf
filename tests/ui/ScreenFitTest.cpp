/*
 * Checks that FitFrameInto moves a frame into the free area and shrinks a side only when it is
 * longer than the area's.
 */
#include <gtest/gtest.h>

#include "ui/ScreenFit.h"

TEST(ScreenFit, FramesMoveInsideTheFreeAreaAndShrinkOnlyWhenTooLarge)
{
    const QRect Area(0, 30, 853, 450); // a 1280 x 720 screen at scale 1.5 under a top panel
    const struct {
        const char* Name;
        QRect Frame, Expected;
    } Cases[] = {
        {"inside stays", {100, 60, 400, 300}, {100, 60, 400, 300}},
        {"over the top left", {-39, -44, 400, 300}, {0, 30, 400, 300}},
        {"over the bottom right", {700, 400, 400, 300}, {453, 180, 400, 300}},
        {"too wide", {-39, 40, 905, 300}, {0, 40, 853, 300}},
        {"too large", {-39, -44, 1358, 806}, {0, 30, 853, 450}},
    };
    // For the bottom right case, x becomes 853 - 400 = 453 and y becomes 30 + 450 - 300 = 180.
    for (const auto& C : Cases)
        EXPECT_EQ(FitFrameInto(C.Frame, Area), C.Expected) << C.Name;
}
