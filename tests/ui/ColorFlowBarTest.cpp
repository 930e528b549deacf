/*
 * Checks the rainbow strip's model and widget. TColorFlow holds a hue table, a speed and a
 * direction, and turns each Step into a shift of the pattern. TColorFlowBar paints its buffer from
 * that flow on each tick, on resize and on a change of direction. Each test calls Stop first and
 * then drives ticks itself through DoTimer.
 */
#include <gtest/gtest.h>

#include "ui/ColorFlowBar.h"
#include "ui/QtColor.h"

TEST(ColorFlow, RainbowChannelsFollowShiftedSines)
{
    // The expected numbers match 127 + 127 × sin of the degree for red, with green and blue 120
    // and 240 degrees further on. At 0 that gives 127, 237 and 17, and red peaks at 254 at 90.
    EXPECT_EQ(RainbowColor(0), RGB(127, 237, 17));
    EXPECT_EQ(GetRValue(RainbowColor(90)), 254);
    EXPECT_EQ(GetRValue(RainbowColor(270)), 0);

    TColorFlow flow;
    for (int x = 0; x < TColorFlow::RAINBOW_SIZE; ++x) {
        const TColor c = flow.Rainbow()[static_cast<std::size_t>(x)];
        ASSERT_EQ(c, RainbowColor(x));
        ASSERT_LE(GetRValue(c), 254);
        ASSERT_LE(GetGValue(c), 254);
        ASSERT_LE(GetBValue(c), 254);
    }
}

TEST(ColorFlow, SpeedIsClampedToOneThroughTwenty)
{
    const struct {
        int Set;
        int Expected;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {20, 20}, {21, 20}, {50, 20}};
    for (const auto& c : cases) {
        TColorFlow flow;
        flow.SetSpeed(c.Set);
        EXPECT_EQ(flow.Speed(), c.Expected) << "set " << c.Set;
    }
}

TEST(ColorFlow, OffsetWrapsAndIsBackAtZeroAfterEighteenTicksAtSpeedTwenty)
{
    TColorFlow flow;
    // The default speed is 20 degrees a tick: 17 ticks reach 340, and the 18th reaches 360 and
    // wraps to 0. At speed 7, 52 ticks give 364, which wraps to 4.
    for (int tick = 1; tick <= 17; ++tick) {
        flow.Step();
        ASSERT_EQ(flow.Shift(), 20 * tick);
    }
    flow.Step();
    EXPECT_EQ(flow.Shift(), 0);

    TColorFlow slow;
    slow.SetSpeed(7);
    for (int tick = 0; tick < 52; ++tick)
        slow.Step();
    EXPECT_EQ(slow.Shift(), 7 * 52 - 360);
}

TEST(ColorFlow, EachDirectionMovesThePatternBySpeedPixelsPerTick)
{
    const struct {
        TFlowDirection Direction;
        int Travel; // pixels per tick, positive to the right
    } cases[] = {{TFlowDirection::fdLeftToRight, 20}, {TFlowDirection::fdRightToLeft, -20}};
    const int width = 905;
    for (const auto& c : cases) {
        TColorFlow flow;
        flow.SetDirection(c.Direction);
        std::vector<TColor> before;
        for (int i = 0; i < width; ++i)
            before.push_back(flow.ColumnColor(i, width));
        flow.Step();
        // The 40-column margins keep i + Travel inside 0 to 904 for a travel of 20 pixels.
        for (int i = 40; i < width - 40; ++i)
            ASSERT_EQ(flow.ColumnColor(i + c.Travel, width), before[static_cast<std::size_t>(i)])
                << "column " << i;
        // Neighbouring columns are one hue degree apart, in opposite orders.
        const int a = flow.RainbowIndex(100, width);
        const int b = flow.RainbowIndex(101, width);
        // A difference of 359 means the index falls by one per column going left to right; right
        // to left, it rises by one.
        EXPECT_EQ((b - a + 360) % 360, c.Travel > 0 ? 359 : 1);
    }
}

TEST(ColorFlow, SettingTheSameDirectionReportsNoChange)
{
    TColorFlow flow;
    EXPECT_FALSE(flow.SetDirection(TFlowDirection::fdLeftToRight));
    EXPECT_TRUE(flow.SetDirection(TFlowDirection::fdRightToLeft));
    EXPECT_FALSE(flow.SetDirection(TFlowDirection::fdRightToLeft));
}

TEST(ColorFlowBar, PaintsNothingBeforeItsFirstSizeAndTicksOnAfterwards)
{
    TColorFlowBar bar;
    bar.Stop();
    EXPECT_TRUE(bar.Buffer().isNull());
    bar.DoTimer(); // no picture yet: nothing to paint, no failure
    EXPECT_TRUE(bar.Buffer().isNull());
    // The tick still advances the flow by the default speed, even though there is nothing to
    // paint.
    EXPECT_EQ(bar.Flow().Shift(), 20);
}

TEST(ColorFlowBar, BufferFollowsTheSizeWithAtLeastOnePixel)
{
    TColorFlowBar bar;
    bar.Stop();
    bar.show();
    const struct {
        int W, H, BufferW, BufferH;
    } cases[] = {{905, 2, 905, 2}, {0, 0, 1, 1}, {1, 3, 1, 3}, {40, 1, 40, 1}, {300, 5, 300, 5}};
    // A zero size still gets a 1 by 1 buffer rather than none.
    for (const auto& c : cases) {
        bar.resize(c.W, c.H);
        EXPECT_EQ(bar.Buffer().size(), QSize(c.BufferW, c.BufferH)) << c.W << "x" << c.H;
    }
}

TEST(ColorFlowBar, PictureRepeatsAfterEighteenTicksAndEveryRowIsTheSame)
{
    TColorFlowBar bar;
    bar.Stop();
    bar.resize(905, 2);
    bar.show();
    const QImage start = bar.Buffer().copy();
    ASSERT_EQ(start.size(), QSize(905, 2));
    for (int i = 0; i < 905; ++i) {
        ASSERT_EQ(start.pixel(i, 0), ToQRgb(bar.Flow().ColumnColor(i, 905)));
        ASSERT_EQ(start.pixel(i, 1), start.pixel(i, 0));
    }

    bar.DoTimer();
    EXPECT_NE(bar.Buffer(), start);
    // Eighteen ticks at 20 degrees make a full 360-degree turn, so the picture equals the first
    // one again.
    for (int tick = 1; tick < 18; ++tick)
        bar.DoTimer();
    EXPECT_EQ(bar.Buffer(), start);
}

TEST(ColorFlowBar, DirectionChangeRedrawsThePicture)
{
    TColorFlowBar bar;
    bar.Stop();
    bar.resize(360, 2);
    bar.show();
    const QImage leftToRight = bar.Buffer().copy();
    bar.SetDirection(TFlowDirection::fdRightToLeft);
    EXPECT_NE(bar.Buffer(), leftToRight);
    EXPECT_EQ(bar.Buffer().pixel(10, 0), ToQRgb(bar.Flow().ColumnColor(10, 360)));
}

// The window hidden in the tray must not keep waking the program for a bar nobody sees.
TEST(ColorFlowBar, AnimatesOnlyWhileItsWindowIsShown)
{
    QWidget window;
    // The bar is owned by window through its parent and is deleted with it.
    auto* bar = new TColorFlowBar(&window);
    EXPECT_FALSE(bar->Running()) << "never shown yet";
    window.show();
    EXPECT_TRUE(bar->Running());
    window.hide();
    EXPECT_FALSE(bar->Running());
    window.show();
    EXPECT_TRUE(bar->Running());
    bar->Stop();
    window.hide();
    window.show();
    EXPECT_FALSE(bar->Running()) << "a stopped bar stays stopped";
    bar->Start();
    EXPECT_TRUE(bar->Running());
}
