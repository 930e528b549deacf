#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/AmbientLight.h"
#include "engine/EdgeSampling.h"
#include "platform/x11/BoxReduction.h"
#include "platform/x11/ScreenGrabberFactory.h"
#include "platform/x11/TestPictures.h"
#include "platform/x11/X11Painter.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11TestSupport.h"
#include "settings/AmbientConfig.h"
#include "support/XvfbServer.h"

// The grab scaled on the X server against the CPU's exact 4x4 box, on real Xvfb servers.

namespace {

constexpr TX11GrabberOptions Fast{TCaptureQuality::cqFast, false};
constexpr TX11GrabberOptions Exact{TCaptureQuality::cqExact, false};
constexpr TX11GrabberOptions Cpu{TCaptureQuality::cqFast, true};

// The exact box of a W x H region of a painted picture (PW pixels wide), at (X, Y).
TReducedImage BoxOf(const std::vector<std::uint8_t>& Picture, std::int32_t PW, std::int32_t X,
                    std::int32_t Y, std::int32_t W, std::int32_t H)
{
    TReducedImage image = SizedImage(W / 4, H / 4);
    const std::size_t stride = static_cast<std::size_t>(PW) * 4;
    ReduceBox4(
        TBgrxView{Picture.data() + Y * stride + static_cast<std::size_t>(X) * 4, W, H, stride},
        image);
    return image;
}

// One exact 2x2 box pass as the server's bilinear filter computes it midway between four
// pixels: the mean, truncated.
TReducedImage HalveByBox(const TReducedImage& In)
{
    TReducedImage out = SizedImage(In.Width / 2, In.Height / 2);
    for (std::int32_t y = 0; y < out.Height; ++y)
        for (std::int32_t x = 0; x < out.Width * 3; ++x) {
            const std::int32_t c = (x / 3) * 6 + x % 3;
            const int sum = In.Row(2 * y)[c] + In.Row(2 * y)[c + 3] + In.Row(2 * y + 1)[c] +
                            In.Row(2 * y + 1)[c + 3];
            out.Row(y)[x] = static_cast<std::uint8_t>(sum / 4);
        }
    return out;
}

// The picture itself as an image.
TReducedImage Whole(const std::vector<std::uint8_t>& Picture, std::int32_t W, std::int32_t H)
{
    TReducedImage image = SizedImage(W, H);
    CopyBgrx(TBgrxView{Picture.data(), W, H, static_cast<std::size_t>(W) * 4}, image);
    return image;
}

// LED colours of a 20/33/20/37 strip captured from monitor Index with Grabber. The second
// capture grabs only the bands along the edges that the first one found it needs.
std::vector<TColor> Leds(TX11ScreenGrabber& Grabber, std::int32_t Index)
{
    TAmbientConfig config;
    TAmbientLight amb(20, 33, 20, 37, config);
    amb.CaptureScreenColors(Index, Grabber.ServerMonitors(), Grabber);
    const std::vector<TColor> first = amb.Colors();
    amb.CaptureScreenColors(Index, Grabber.ServerMonitors(), Grabber);
    EXPECT_EQ(amb.Colors(), first) << "the bands alone should give the same colours";
    return amb.Colors();
}

// The largest channel difference between two LED buffers.
int LedError(const std::vector<TColor>& A, const std::vector<TColor>& B)
{
    int worst = A.size() == B.size() ? 0 : 255;
    for (std::size_t i = 0; i < A.size() && i < B.size(); ++i)
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(static_cast<int>((A[i] >> shift) & 0xFF) -
                                             static_cast<int>((B[i] >> shift) & 0xFF)));
    return worst;
}

} // namespace

// Scenes: the four sides of a photograph-like picture, a film between black bars, and the
// second of two monitors at an offset that is not a multiple of four. The exact way gives the
// CPU path's LED colours within its rounding; the fast way within a few levels (its 2x2 sample
// of each block sees the picture's hard edges and grain a little differently).
TEST(ServerScaling, GivesTheCpuPathsLedColours)
{
    struct TScene {
        const char* Name;
        std::int32_t ScreenW;
        std::int32_t ScreenH;
        std::vector<std::vector<std::string>> Monitors; // xrandr --setmonitor arguments
        std::int32_t Index;                             // the monitor captured
        std::int32_t BarRows;                           // black rows above and below
    };
    const TScene scenes[] = {
        {"sides", 1280, 720, {}, 0, 0},
        {"letterbox", 1280, 720, {}, 0, 88},
        {"second monitor",
         2560,
         720,
         {{"A", "1282/338x720/190+0+0", "screen"}, {"B", "1278/338x720/190+1282+0", "none"}},
         1,
         0},
    };
    for (const TScene& scene : scenes) {
        SCOPED_TRACE(scene.Name);
        TXvfbServer xvfb = TXvfbServer::Start(scene.ScreenW, scene.ScreenH);
        for (const auto& monitor : scene.Monitors) {
            std::vector<std::string> args{"xrandr", "--setmonitor"};
            args.insert(args.end(), monitor.begin(), monitor.end());
            ASSERT_TRUE(RunOnDisplay(xvfb.Display(), args));
        }
        std::vector<std::uint8_t> picture = NaturalPicture(scene.ScreenW, scene.ScreenH);
        for (std::int32_t y = 0; y < scene.BarRows; ++y)
            for (std::int32_t row : {y, scene.ScreenH - 1 - y})
                std::fill_n(picture.begin() + static_cast<std::ptrdiff_t>(row) * scene.ScreenW * 4,
                            scene.ScreenW * 4, 0);
        TX11Painter(xvfb.Display()).Put(0, 0, scene.ScreenW, scene.ScreenH, picture);

        auto cpu = TX11ScreenGrabber::Open(xvfb.Display(), Cpu);
        ASSERT_TRUE(cpu);
        ASSERT_EQ(cpu->Way(), TX11CaptureWay::cwCpuBox);
        const std::vector<TColor> expected = Leds(*cpu, scene.Index);
        ASSERT_EQ(expected.size(), 110u);
        for (const auto& [options, way, tolerance] :
             {std::tuple{Fast, TX11CaptureWay::cwServerFast, 6},
              std::tuple{Exact, TX11CaptureWay::cwServerExact, 2}}) {
            auto grabber = TX11ScreenGrabber::Open(xvfb.Display(), options);
            ASSERT_TRUE(grabber);
            EXPECT_EQ(grabber->Way(), way);
            EXPECT_LE(LedError(Leds(*grabber, scene.Index), expected), tolerance)
                << DescribeCaptureWay(way);
        }
    }
}

// Each pass of the exact way is exactly a 2x2 box (truncated), so both together are the 4x4
// box within two levels, also on 1-pixel lines that the fast way's 2x2 sample of each block
// misses altogether; the fast way stays within two levels of the box on average on a natural
// picture.
TEST(ServerScaling, ExactWayIsTheBoxAndFastWayIsCloseOnNaturalPictures)
{
    constexpr std::int32_t W = 1280;
    constexpr std::int32_t H = 720;
    TXvfbServer xvfb = TXvfbServer::Start(W, H);
    TX11Painter painter(xvfb.Display());
    auto fast = TX11ScreenGrabber::Open(xvfb.Display(), Fast);
    auto exact = TX11ScreenGrabber::Open(xvfb.Display(), Exact);
    ASSERT_TRUE(fast && exact);
    const TMonitorRect monitor{0, 0, W, H};

    const std::vector<std::uint8_t> lines = LinePicture(W, H, 4, 0);
    painter.Put(0, 0, W, H, lines);
    TReducedImage image = SizedImage(W / 4, H / 4);
    ASSERT_TRUE(exact->Grab(monitor, image, TImageBands{}));
    EXPECT_LE(CompareImages(image, BoxOf(lines, W, 0, 0, W, H)).Max, 1);
    ASSERT_TRUE(fast->Grab(monitor, image, TImageBands{}));
    EXPECT_GE(CompareImages(image, BoxOf(lines, W, 0, 0, W, H)).Mean, 60.0)
        << "the fast way should not see these lines";

    const std::vector<std::uint8_t> natural = NaturalPicture(W, H, 7);
    painter.Put(0, 0, W, H, natural);
    const TReducedImage box = BoxOf(natural, W, 0, 0, W, H);
    ASSERT_TRUE(exact->Grab(monitor, image, TImageBands{}));
    EXPECT_EQ(image.Pixels, HalveByBox(HalveByBox(Whole(natural, W, H))).Pixels);
    EXPECT_LE(CompareImages(image, box).Max, 2);
    ASSERT_TRUE(fast->Grab(monitor, image, TImageBands{}));
    EXPECT_LE(CompareImages(image, box).Mean, 2.0);
}

// A grab of the bands alone scales, or fetches and reduces, only them in every way: they match a
// whole grab pixel for pixel, and every other pixel keeps what the image held. The monitor is
// off the root's origin so the bands' screen offsets count.
TEST(ServerScaling, BandGrabsFillOnlyTheBands)
{
    constexpr std::int32_t W = 1280;
    constexpr std::int32_t H = 720;
    TXvfbServer xvfb = TXvfbServer::Start(W, H);
    TXvfbServer noShm = TXvfbServer::Start(W, H, {"-extension", "MIT-SHM"});
    const std::vector<std::uint8_t> picture = NaturalPicture(W, H, 5);
    for (const TXvfbServer* server : {&xvfb, &noShm})
        TX11Painter(server->Display()).Put(0, 0, W, H, picture);
    const TMonitorRect monitor{8, 4, W - 8, H - 4};
    const TImageBands bands{9, 13, 3};
    const struct {
        const TXvfbServer& Server;
        TX11GrabberOptions Options;
    } cases[] = {{xvfb, Fast}, {xvfb, Exact}, {xvfb, Cpu}, {noShm, Cpu}};
    for (const auto& k : cases) {
        auto grabber = TX11ScreenGrabber::Open(k.Server.Display(), k.Options);
        ASSERT_TRUE(grabber);
        const std::string way = std::string(DescribeCaptureWay(grabber->Way())) +
                                (grabber->UsesSharedMemory() ? " (MIT-SHM)" : " (GetImage)");
        TReducedImage whole = SizedImage(monitor.Width / 4, monitor.Height / 4);
        ASSERT_TRUE(grabber->Grab(monitor, whole, TImageBands{})) << way;
        if (grabber->Way() == TX11CaptureWay::cwCpuBox) {
            const TReducedImage box =
                BoxOf(picture, W, monitor.Left, monitor.Top, monitor.Width, monitor.Height);
            ASSERT_EQ(whole.Pixels, box.Pixels) << way;
        }
        TReducedImage part = SizedImage(monitor.Width / 4, monitor.Height / 4);
        std::fill(part.Pixels.begin(), part.Pixels.end(), std::uint8_t{0x5A});
        ASSERT_TRUE(grabber->Grab(monitor, part, bands)) << way;
        int wrong = 0;
        for (std::int32_t y = 0; y < part.Height; ++y)
            for (std::int32_t x = 0; x < part.Width; ++x) {
                const bool inBands = y < bands.Top || y >= part.Height - bands.Bottom ||
                                     x < bands.Sides || x >= part.Width - bands.Sides;
                for (int c = 0; c < 3; ++c) {
                    const std::uint8_t got = part.Row(y)[x * 3 + c];
                    wrong += got != (inBands ? whole.Row(y)[x * 3 + c] : std::uint8_t{0x5A});
                }
            }
        EXPECT_EQ(wrong, 0) << way;
    }
}

// The program's grabber says in one line on standard error which way it reduces the screen.
TEST(ServerScaling, FactoryNamesTheWayItTook)
{
    TXvfbServer withRender = TXvfbServer::Start(320, 240);
    TXvfbServer withoutRender = TXvfbServer::Start(320, 240, {"-extension", "RENDER"});
    const struct {
        const TXvfbServer& Server;
        TCaptureQuality Quality;
        TX11CaptureWay Way;
    } cases[] = {
        {withRender, TCaptureQuality::cqFast, TX11CaptureWay::cwServerFast},
        {withRender, TCaptureQuality::cqExact, TX11CaptureWay::cwServerExact},
        {withoutRender, TCaptureQuality::cqExact, TX11CaptureWay::cwCpuBox},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        const auto grabber = CreateScreenGrabber(c.Server.Display(), c.Quality);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(grabber && grabber->Available());
        EXPECT_EQ(said, std::string("halovane: ") + DescribeCaptureWay(c.Way) + "\n");
    }
}

// Without RENDER on the server, or when forced, the grabber reduces on the CPU: the exact box.
TEST(ServerScaling, FallsBackToTheCpuBoxWithoutRender)
{
    constexpr std::int32_t W = 640;
    constexpr std::int32_t H = 480;
    TXvfbServer xvfb = TXvfbServer::Start(W, H, {"-extension", "RENDER"});
    const std::vector<std::uint8_t> picture = NaturalPicture(W, H, 3);
    TX11Painter(xvfb.Display()).Put(0, 0, W, H, picture);
    for (const TX11GrabberOptions& options : {Fast, Exact}) {
        auto grabber = TX11ScreenGrabber::Open(xvfb.Display(), options);
        ASSERT_TRUE(grabber);
        EXPECT_EQ(grabber->Way(), TX11CaptureWay::cwCpuBox);
        TReducedImage image = SizedImage(W / 4, H / 4);
        ASSERT_TRUE(grabber->Grab(TMonitorRect{0, 0, W, H}, image, TImageBands{}));
        EXPECT_EQ(image.Pixels, BoxOf(picture, W, 0, 0, W, H).Pixels);
    }
}
