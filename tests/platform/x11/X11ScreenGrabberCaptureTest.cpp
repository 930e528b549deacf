#include <gtest/gtest.h>

#include <vector>

#include "engine/AmbientLight.h"
#include "platform/x11/ScreenGrabberFactory.h"
#include "platform/x11/X11Painter.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11TestSupport.h"
#include "settings/AmbientConfig.h"
#include "support/XvfbServer.h"

// The whole capture on a real X server: paint, grab, detect bars, sample into the strip
// buffer of a 20/33/20/37 layout (left 0..19, top 20..52, right 53..72, bottom 73..109).

namespace {

constexpr TColor Red = RGB(200, 0, 0);
constexpr TColor Green = RGB(0, 200, 0);
constexpr TColor Blue = RGB(0, 0, 200);
constexpr TColor Yellow = RGB(200, 200, 0);

// LEDs First..Last of the buffer all have Color.
struct TRun {
    int First;
    int Last;
    TColor Color;
};

void ExpectRuns(const std::vector<TColor>& Buffer, std::initializer_list<TRun> Runs)
{
    for (const auto& run : Runs)
        for (int i = run.First; i <= run.Last; ++i)
            EXPECT_EQ(Buffer.at(static_cast<std::size_t>(i)), run.Color) << "LED " << i;
}

} // namespace

TEST(ScreenCapture, EdgesLandOnTheirSidesInBufferOrder)
{
    TXvfbServer xvfb = TXvfbServer::Start(1920, 1080);
    TX11Painter painter(xvfb.Display());
    painter.Fill(0, 0, 960, 540, Red);      // top left
    painter.Fill(960, 0, 960, 540, Green);  // top right
    painter.Fill(960, 540, 960, 540, Blue); // bottom right
    painter.Fill(0, 540, 960, 540, Yellow); // bottom left
    auto grabber = TX11ScreenGrabber::Open(xvfb.Display());
    ASSERT_TRUE(grabber);
    const auto monitors = grabber->ServerMonitors();

    TAmbientConfig config;
    TAmbientLight amb(20, 33, 20, 37, config);
    amb.CaptureScreenColors(0, monitors, *grabber);
    ASSERT_TRUE(amb.ScrBmp);
    EXPECT_EQ(amb.ScrBmp->Width, 480);
    EXPECT_EQ(amb.ScrBmp->Height, 270);

    const auto& leds = amb.Colors();
    ASSERT_EQ(leds.size(), 110u);
    ExpectRuns(leds, {
                         {0, 9, Yellow},    // left, bottom half first
                         {10, 19, Red},     // left, top half
                         {20, 35, Red},     // top, left half first
                         {37, 52, Green},   // top, right half
                         {53, 62, Green},   // right, top half first
                         {63, 72, Blue},    // right, bottom half
                         {73, 90, Blue},    // bottom, right half first
                         {92, 109, Yellow}, // bottom, left half
                     });
    // The LEDs whose band straddles the middle mix both halves.
    EXPECT_TRUE(GetRValue(leds[36]) > 0 && GetGValue(leds[36]) > 0 && GetRValue(leds[36]) < 200);
    EXPECT_TRUE(GetBValue(leds[91]) > 0 && GetGValue(leds[91]) > 0 && GetBValue(leds[91]) < 200);
}

TEST(ScreenCapture, BlackBarsAboveAndBelowAreSkipped)
{
    // A film picture in rows 136..943 (34 reduced rows of bar above and below) whose first
    // 12 rows, 3 reduced rows, are a green band.
    TXvfbServer xvfb = TXvfbServer::Start(1920, 1080);
    TX11Painter painter(xvfb.Display());
    painter.Fill(0, 0, 1920, 1080, RGB(0, 0, 0));
    painter.Fill(0, 136, 1920, 808, RGB(240, 240, 240));
    painter.Fill(0, 136, 1920, 12, Green);
    auto grabber = TX11ScreenGrabber::Open(xvfb.Display());
    ASSERT_TRUE(grabber);

    TAmbientConfig config;
    TAmbientLight amb(20, 33, 20, 37, config);
    amb.CaptureScreenColors(0, grabber->ServerMonitors(), *grabber);
    const auto& leds = amb.Colors();
    ASSERT_EQ(leds.size(), 110u);
    // The top band is the picture's first three rows (the green band, no bar row), the
    // bottom band ends just above the lower bar; the sides lie within the picture.
    ExpectRuns(leds, {{20, 52, Green}, {73, 109, RGB(240, 240, 240)}});
    for (int i : {0, 10, 54, 62, 72}) // the topmost side LEDs also hold the green band
        EXPECT_GE(GetRValue(leds[static_cast<std::size_t>(i)]), 216) << "LED " << i;
}

TEST(ScreenCapture, EachMonitorIndexCapturesItsOwnHalf)
{
    TXvfbServer xvfb = TXvfbServer::Start(3840, 1080);
    ASSERT_TRUE(RunOnDisplay(xvfb.Display(),
                             {"xrandr", "--setmonitor", "A", "1920/508x1080/286+0+0", "screen"}));
    ASSERT_TRUE(RunOnDisplay(xvfb.Display(),
                             {"xrandr", "--setmonitor", "B", "1920/508x1080/286+1920+0", "none"}));
    TX11Painter painter(xvfb.Display());
    painter.Fill(0, 0, 1920, 1080, Red);
    painter.Fill(1920, 0, 1920, 1080, Blue);
    auto grabber = TX11ScreenGrabber::Open(xvfb.Display());
    ASSERT_TRUE(grabber);
    const auto monitors = grabber->ServerMonitors();
    ASSERT_EQ(monitors.size(), 2u);

    TAmbientConfig config;
    TAmbientLight amb(20, 33, 20, 37, config);
    amb.CaptureScreenColors(0, monitors, *grabber);
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(110, Red));
    amb.CaptureScreenColors(1, monitors, *grabber);
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(110, Blue));
    // Out of range: the buffer keeps the last frame.
    for (int index : {2, -1, 1000})
        amb.CaptureScreenColors(index, monitors, *grabber);
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(110, Blue));
}

TEST(ScreenCapture, NoDisplayLeavesTheBufferAndDoesNotCrash)
{
    auto grabber = CreateScreenGrabber(UnusedDisplay());
    ASSERT_TRUE(grabber);
    EXPECT_FALSE(grabber->Available());
    TAmbientConfig config;
    TAmbientLight amb(20, 33, 20, 37, config);
    amb.SetColorAll(Green);
    const std::vector<TMonitorRect> monitors{{0, 0, 1920, 1080}};
    amb.CaptureScreenColors(0, monitors, *grabber);
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(110, Green));
}
