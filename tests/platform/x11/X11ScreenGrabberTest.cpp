/*
 * Tests the X11 screen grabber against a private Xvfb server started for each test. A painter
 * fills known colours into the screen, and the grabber reduces a monitor rectangle into a smaller
 * image. The helpers then compare every pixel with the colour of its quadrant. The parameterised
 * test runs the same grabs once with shared memory and once with the extension switched off on the
 * server. The other tests cover rectangles that must be refused without touching the image,
 * monitor order set through xrandr, a server stopped under an open grabber, a moved-from grabber,
 * and the factory when no display is reachable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/x11/DisplaySession.h"
#include "platform/x11/ScreenGrabberFactory.h"
#include "platform/x11/X11Painter.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11TestSupport.h"
#include "support/XvfbServer.h"

namespace {

// The quadrant colours differ from each other in at least one channel, so a pixel taken from the
// wrong quadrant fails the comparison.
constexpr TColor Red = RGB(200, 0, 0);
constexpr TColor Green = RGB(0, 200, 0);
constexpr TColor Blue = RGB(0, 0, 200);
constexpr TColor Yellow = RGB(200, 200, 0);
constexpr TColor Grey = RGB(90, 90, 90);

// Position and size must all be equal; every monitor check below goes through this comparison.
bool SameMonitor(const TMonitorRect& A, const TMonitorRect& B)
{
    return A.Left == B.Left && A.Top == B.Top && A.Width == B.Width && A.Height == B.Height;
}

// Paints four quadrants of the rectangle: top-left red, top-right green, bottom-right blue,
// bottom-left yellow.
void PaintQuadrants(TX11Painter& P, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H)
{
    P.Fill(X, Y, W / 2, H / 2, Red);
    // Right and bottom parts take W - W/2 and H - H/2, so odd sizes leave no gap or overlap: for W
    // = 5 the left fill is 2 wide and the right fill is 3.
    P.Fill(X + W / 2, Y, W - W / 2, H / 2, Green);
    P.Fill(X + W / 2, Y + H / 2, W - W / 2, H - H / 2, Blue);
    P.Fill(X, Y + H / 2, W / 2, H - H / 2, Yellow);
}

// Checks that every pixel of Image has the colour of its quadrant.
void ExpectQuadrants(const TReducedImage& Image)
{
    // The split uses integer halves; for a 480x270 image the colour changes at column 240 and row
    // 135, which is where 960 and 540 of the screen land after a 4:1 reduction.
    const std::int32_t mx = Image.Width / 2;
    const std::int32_t my = Image.Height / 2;
    int wrong = 0;
    for (std::int32_t y = 0; y < Image.Height; ++y)
        for (std::int32_t x = 0; x < Image.Width; ++x) {
            const TColor expected = y < my ? (x < mx ? Red : Green) : (x < mx ? Yellow : Blue);
            // The && means the counter is raised only for a wrong pixel, so only the first five
            // are reported one by one; wrong still counts all of them for the final check.
            if (PixelAt(Image, x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                              << PixelAt(Image, x, y) << ", expected " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

// A parameter of true runs with MIT-SHM available; false runs with the extension disabled on the
// server.
class X11ScreenGrabberTransport : public ::testing::TestWithParam<bool> {};

} // namespace

// The same grabs through shared memory and through the plain GetImage fallback.
TEST_P(X11ScreenGrabberTransport, GrabsQuarterAndStretchedMonitors)
{
    const bool shm = GetParam();
    // The -extension option disables MIT-SHM in Xvfb, so the grabber has to take its GetImage
    // path.
    TXvfbServer xvfb = TXvfbServer::Start(1920, 1080,
                                          shm ? std::vector<std::string>{}
                                              : std::vector<std::string>{"-extension", "MIT-SHM"});
    TX11Painter painter(xvfb.Display());
    PaintQuadrants(painter, 0, 0, 1920, 1080);

    auto grabber = TX11ScreenGrabber::Open(xvfb.Display());
    ASSERT_TRUE(grabber);
    ASSERT_TRUE(grabber->Available());
    // The grabber has to detect the server's shared memory support itself and pick the matching
    // transport.
    EXPECT_EQ(grabber->UsesSharedMemory(), shm);
    const auto monitors = grabber->ServerMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_TRUE(SameMonitor(monitors[0], TMonitorRect{0, 0, 1920, 1080}));

    // 1920x1080 into 480x270 is an exact 4:1 reduction on both axes, so each screen quadrant fills
    // 240x135 pixels of the image.
    TReducedImage quarter = SizedImage(480, 270);
    ASSERT_TRUE(grabber->Grab(monitors[0], quarter, TImageBands{}));
    ExpectQuadrants(quarter);

    // A 960x540 area (the bottom-right quadrant, repainted in four) into the same image size.
    PaintQuadrants(painter, 960, 540, 960, 540);
    TReducedImage stretched = SizedImage(480, 270);
    // A 960x540 area into 480x270 is a 2:1 reduction; the four repainted sub-quadrants again land
    // on the four image quadrants.
    ASSERT_TRUE(grabber->Grab(TMonitorRect{960, 540, 960, 540}, stretched, TImageBands{}));
    ExpectQuadrants(stretched);

    // A second grab into the same image sees new content (the segment is reused).
    painter.Fill(0, 0, 1920, 1080, Grey);
    // The earlier image is reused, so the corners (0,0) and (479,269), its first and last pixel,
    // show that the second grab overwrote the old colours.
    ASSERT_TRUE(grabber->Grab(monitors[0], quarter, TImageBands{}));
    EXPECT_EQ(PixelAt(quarter, 0, 0), Grey);
    EXPECT_EQ(PixelAt(quarter, 479, 269), Grey);
}

// The last argument names each instance Shm or GetImage in the test output.
INSTANTIATE_TEST_SUITE_P(Transport, X11ScreenGrabberTransport, ::testing::Values(true, false),
                         [](const auto& Info) { return Info.param ? "Shm" : "GetImage"; });

TEST(X11ScreenGrabber, RefusedGrabsLeaveTheImageUntouched)
{
    TXvfbServer xvfb = TXvfbServer::Start(640, 480);
    auto grabber = TX11ScreenGrabber::Open(xvfb.Display());
    ASSERT_TRUE(grabber);
    // Each case is a rectangle on the 640x480 screen that Grab must refuse; the last one exceeds
    // 65535, the largest size a 16-bit X protocol field can hold.
    const struct {
        const char* Why;
        TMonitorRect Monitor;
    } cases[] = {
        {"past the right edge", {600, 0, 640, 480}},
        {"past the bottom edge", {0, 8, 640, 480}},
        {"above the screen", {0, -8, 640, 480}},
        {"no width", {0, 0, 0, 480}},
        {"negative height", {0, 0, 640, -4}},
        {"beyond the protocol's range", {0, 0, 70000, 480}},
    };
    for (const auto& c : cases) {
        // The 0x33 fill makes any write by a refused grab visible when it is compared with the
        // copy taken before.
        TReducedImage image = SizedImage(160, 120, 0x33);
        const auto before = image.Pixels;
        EXPECT_FALSE(grabber->Grab(c.Monitor, image, TImageBands{})) << c.Why;
        EXPECT_EQ(image.Pixels, before) << c.Why;
    }
    // A default-constructed image has no pixels, so the grab is refused even for a rectangle that
    // fits the screen.
    TReducedImage empty;
    EXPECT_FALSE(grabber->Grab(TMonitorRect{0, 0, 640, 480}, empty, TImageBands{}));
    // The connection survives the refusals.
    TReducedImage image = SizedImage(160, 120);
    // A successful grab after the refusals shows that none of them left the connection unusable.
    EXPECT_TRUE(grabber->Grab(TMonitorRect{0, 0, 640, 480}, image, TImageBands{}));
}

TEST(X11ScreenGrabber, ListsMonitorsPrimaryFirst)
{
    // 3840x1080 holds two 1920-wide monitors side by side.
    TXvfbServer xvfb = TXvfbServer::Start(3840, 1080);
    // The right half is the primary monitor: it comes first, as in the program's list.
    ASSERT_TRUE(RunOnDisplay(
        xvfb.Display(), {"xrandr", "--setmonitor", "Left", "1920/508x1080/286+0+0", "screen"}));
    ASSERT_TRUE(RunOnDisplay(
        xvfb.Display(), {"xrandr", "--setmonitor", "*Right", "1920/508x1080/286+1920+0", "none"}));
    auto grabber = TX11ScreenGrabber::Open(xvfb.Display());
    ASSERT_TRUE(grabber);
    const auto monitors = grabber->ServerMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_TRUE(SameMonitor(monitors[0], TMonitorRect{1920, 0, 1920, 1080}));
    EXPECT_TRUE(SameMonitor(monitors[1], TMonitorRect{0, 0, 1920, 1080}));
}

TEST(X11ScreenGrabber, LostServerMakesGrabsFailWithoutCrash)
{
    TXvfbServer xvfb = TXvfbServer::Start(640, 480);
    auto grabber = TX11ScreenGrabber::Open(xvfb.Display());
    ASSERT_TRUE(grabber);
    // Once the server is gone, the grab must fail and keep the 0x44 fill, and Available and
    // ServerMonitors must report the loss.
    xvfb.Stop();
    TReducedImage image = SizedImage(160, 120, 0x44);
    const auto before = image.Pixels;
    EXPECT_FALSE(grabber->Grab(TMonitorRect{0, 0, 640, 480}, image, TImageBands{}));
    EXPECT_EQ(image.Pixels, before);
    EXPECT_FALSE(grabber->Available());
    EXPECT_TRUE(grabber->ServerMonitors().empty());
}

TEST(X11ScreenGrabber, MovedFromGrabberIsInert)
{
    TXvfbServer xvfb = TXvfbServer::Start(640, 480);
    auto grabber = TX11ScreenGrabber::Open(xvfb.Display());
    ASSERT_TRUE(grabber);
    // The move hands the connection over: the new grabber can grab, while the source reports
    // unavailable and refuses.
    TX11ScreenGrabber moved(std::move(*grabber));
    TReducedImage image = SizedImage(160, 120);
    EXPECT_TRUE(moved.Grab(TMonitorRect{0, 0, 640, 480}, image, TImageBands{}));
    EXPECT_FALSE(grabber->Available());
    EXPECT_FALSE(grabber->Grab(TMonitorRect{0, 0, 640, 480}, image, TImageBands{}));
}

TEST(ScreenGrabberFactory, NoReachableDisplayGivesTheNullGrabber)
{
    const std::string unused = UnusedDisplay();
    const std::optional<std::string> savedDisplay =
        std::getenv("DISPLAY") ? std::optional<std::string>(std::getenv("DISPLAY")) : std::nullopt;
    // DISPLAY is unset so that none of the names below can reach a server through the environment;
    // it is restored after the loop.
    unsetenv("DISPLAY");
    for (const std::string& name : {unused, std::string(), std::string("not a display")}) {
        EXPECT_FALSE(TX11ScreenGrabber::Open(name)) << name;
        EXPECT_FALSE(XDisplayReachable(name)) << name;
        // Even with no display, the factory must return an object: an unavailable grabber that
        // refuses grabs and keeps the 0x21 fill.
        auto grabber = CreateScreenGrabber(name);
        ASSERT_TRUE(grabber);
        EXPECT_FALSE(grabber->Available()) << name;
        TReducedImage image = SizedImage(4, 4, 0x21);
        EXPECT_FALSE(grabber->Grab(TMonitorRect{0, 0, 16, 16}, image, TImageBands{}));
        EXPECT_EQ(image.Pixels, SizedImage(4, 4, 0x21).Pixels);
    }
    // If DISPLAY was not set before, it stays unset.
    if (savedDisplay)
        setenv("DISPLAY", savedDisplay->c_str(), 1);

    // A live server shows the positive side of both checks.
    TXvfbServer xvfb = TXvfbServer::Start(320, 240);
    EXPECT_TRUE(XDisplayReachable(xvfb.Display()));
    EXPECT_TRUE(CreateScreenGrabber(xvfb.Display())->Available());
}
