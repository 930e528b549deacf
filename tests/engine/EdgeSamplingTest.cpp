#include <vector>

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "engine/AmbientLight.h"
#include "engine/EdgeSampling.h"
#include "support/fakes/FakeScreenGrabber.h"

namespace {

// Grey rows: Bright(y) decides between grey 200 and grey 5 (a black bar).
TReducedImage Rows(std::int32_t W, std::int32_t H, const std::function<bool(std::int32_t)>& Bright)
{
    return MakeImage(W, H, [&](std::int32_t, std::int32_t y) {
        return Bright(y) ? RGB(200, 200, 200) : RGB(5, 5, 5);
    });
}

} // namespace

TEST(EdgeSampling, AverageColorClipsAndTruncates)
{
    // Column x has red x, row y has green y; blue 7 throughout.
    const TReducedImage img = MakeImage(10, 6, [](std::int32_t x, std::int32_t y) {
        return RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7);
    });
    struct Case {
        std::int32_t x, y, w, h;
        TColor out;
    };
    const Case cases[] = {
        {0, 0, 10, 6, RGB(4, 2, 7)}, // 4.5 and 2.5 truncate
        {2, 1, 2, 1, RGB(2, 1, 7)},  // 2.5 truncates
        // A negative origin moves to 0 without shrinking the size: columns 0..6, rows 0..5.
        {-5, -5, 7, 7, RGB(3, 2, 7)},
        {8, 4, 50, 50, RGB(8, 4, 7)}, // clipped to columns 8..9, rows 4..5
        {0, 0, 0, 5, 0},
        {0, 0, 5, -1, 0},
        {10, 0, 3, 3, 0},
        {0, 6, 3, 3, 0},
        {-3, 0, 3, 3, RGB(1, 1, 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetAverageColor(img, c.x, c.y, c.w, c.h), c.out)
            << c.x << ',' << c.y << ' ' << c.w << 'x' << c.h;
}

TEST(EdgeSampling, DetectsBlackBars)
{
    struct Case {
        const char* name;
        std::function<bool(std::int32_t)> bright;
        TVideoRect out;
    };
    const Case cases[] = {
        {"no bars", [](std::int32_t) { return true; }, {0, 0, 480, 269}},
        // Top is the first picture row and Bottom the first bar row below the picture.
        {"34-row letterbox", [](std::int32_t y) { return y >= 34 && y <= 235; }, {0, 34, 480, 236}},
        {"all dark", [](std::int32_t) { return false; }, {0, 0, 480, 270}},
        {"short bright area", [](std::int32_t y) { return y >= 100 && y < 180; }, {0, 0, 480, 270}},
        {"four bright rows only",
         [](std::int32_t y) { return y >= 100 && y < 104; },
         {0, 0, 480, 270}},
        // A bright run of four rows above the picture does not end the top scan early.
        {"flash above the picture",
         [](std::int32_t y) { return (y >= 10 && y < 14) || (y >= 40 && y < 230); },
         {0, 40, 480, 230}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectActiveVideoArea(Rows(480, 270, c.bright)), c.out) << c.name;

    // A row is dark up to a mean of 10: mean (11+11+10) div 3 = 10 is still dark.
    const TReducedImage edge = MakeImage(4, 30, [](std::int32_t, std::int32_t y) {
        return y < 10 ? RGB(11, 11, 10) : RGB(11, 11, 11);
    });
    EXPECT_EQ(DetectActiveVideoArea(edge), (TVideoRect{0, 10, 4, 29}));
    EXPECT_EQ(DetectActiveVideoArea(TReducedImage{}), (TVideoRect{0, 0, 0, 0}));
}

// Read within bands, the scan gives the whole scan's answer or says that it needs more rows;
// it never answers differently.
TEST(EdgeSampling, ScanWithinBandsAgreesWithTheWholeScanOrAsksForMore)
{
    struct Case {
        const char* name;
        std::function<bool(std::int32_t)> bright;
        std::int32_t topDepth, bottomDepth; // rows each scan reads of the whole image
    };
    const Case cases[] = {
        {"no bars", [](std::int32_t) { return true; }, 1, 5},
        {"34-row letterbox", [](std::int32_t y) { return y >= 34 && y <= 235; }, 39, 39},
        {"all dark", [](std::int32_t) { return false; }, 270, 270},
        {"film high on the screen", [](std::int32_t y) { return y >= 2 && y < 200; }, 7, 75},
    };
    for (const Case& c : cases) {
        const TReducedImage img = Rows(480, 270, c.bright);
        const TVideoScan whole = ScanActiveVideoArea(img, TImageBands{});
        EXPECT_TRUE(whole.Decided) << c.name;
        EXPECT_EQ(whole.Area, DetectActiveVideoArea(img)) << c.name;
        EXPECT_EQ(whole.TopDepth, c.topDepth) << c.name;
        EXPECT_EQ(whole.BottomDepth, c.bottomDepth) << c.name;
        for (std::int32_t top : {1, 5, 8, 38, 39, 40, 100}) {
            for (std::int32_t bottom : {5, 13, 38, 39, 80, 169}) {
                const TVideoScan within = ScanActiveVideoArea(img, TImageBands{top, bottom, 3});
                const bool enough = (top >= c.topDepth || top + bottom >= 270) &&
                                    (bottom >= c.bottomDepth || top + bottom >= 270);
                EXPECT_EQ(within.Decided, enough) << c.name << ' ' << top << '/' << bottom;
                if (within.Decided) {
                    EXPECT_EQ(within.Area, whole.Area) << c.name << ' ' << top << '/' << bottom;
                }
            }
        }
        // The next grab's bands hold what this scan read, with a margin.
        const TImageBands next = NextGrabBands(whole);
        EXPECT_EQ(next.Top, c.topDepth + BarScanMargin);
        EXPECT_EQ(next.Bottom, c.bottomDepth + BarScanMargin);
        EXPECT_EQ(next.Sides, ScreenEdgeThickness);
    }
}

TEST(EdgeSampling, FullHdBoundaries)
{
    const TReducedImage img = MakeImage(480, 270, NoisePixel);
    const TVideoRect area = DetectActiveVideoArea(img);
    ASSERT_EQ(area, (TVideoRect{0, 0, 480, 269}));
    std::vector<TColor> out(15 + 30 + 15 + 30);
    SampleScreenEdges(img, area, 15, 30, 15, 30, out);
    for (std::int32_t i = 0; i < 30; ++i)
        EXPECT_EQ(out[std::size_t(15 + i)], ReferenceMean(img, 16 * i, 0, 16 * i + 15, 2)) << i;
    EXPECT_EQ(out[0], ReferenceMean(img, 0, 251, 2, 268));   // left LED 0, lowest
    EXPECT_EQ(out[14], ReferenceMean(img, 0, 0, 2, 17));     // left LED 14, highest
    EXPECT_EQ(out[45], ReferenceMean(img, 477, 0, 479, 17)); // right LED 0, top
    EXPECT_EQ(out[59], ReferenceMean(img, 477, 251, 479, 268));
    EXPECT_EQ(out[60], ReferenceMean(img, 464, 266, 479, 268)); // bottom from the right
    EXPECT_EQ(out[89], ReferenceMean(img, 0, 266, 15, 268));

    // T = 33: boundaries MulDiv(i, 480, 33) = 0, 15, 29, 44, ...
    std::vector<TColor> top33(33);
    SampleScreenEdges(img, area, 0, 33, 0, 0, top33);
    EXPECT_EQ(top33[0], ReferenceMean(img, 0, 0, 14, 2));
    EXPECT_EQ(top33[1], ReferenceMean(img, 15, 0, 28, 2));
    EXPECT_EQ(top33[2], ReferenceMean(img, 29, 0, 43, 2));

    std::vector<TColor> tooShort(3);
    EXPECT_THROW(SampleScreenEdges(img, area, 1, 1, 1, 1, tooShort), std::out_of_range);
}

TEST(EdgeSampling, LetterboxBandsSamplePictureOnly)
{
    // A film in rows 34..235 whose first three rows are a green band; bars are black.
    constexpr TColor Green = RGB(0, 200, 0);
    const TReducedImage img = MakeImage(480, 270, [](std::int32_t x, std::int32_t y) {
        if (y < 34 || y > 235)
            return RGB(0, 0, 0);
        return y <= 36 ? Green : NoisePixel(x, y) | 0x808080u;
    });
    std::vector<TColor> out(1 + 4 + 1 + 4);
    SampleScreenEdges(img, DetectActiveVideoArea(img), 1, 4, 1, 4, out);
    EXPECT_EQ(out[0], ReferenceMean(img, 0, 34, 2, 235)); // left between Top and Bottom
    for (std::size_t i = 1; i <= 4; ++i)
        EXPECT_EQ(out[i], Green) << "top LED " << i - 1; // no bar row in the top band
    EXPECT_EQ(out[5], ReferenceMean(img, 477, 34, 479, 235));
    EXPECT_EQ(out[6], ReferenceMean(img, 360, 233, 479, 235)); // bottom band above Bottom
}

TEST(CaptureScreenColors, FillsBufferFromGrab)
{
    TAmbientConfig config;
    TAmbientLight amb(15, 30, 15, 30, config);
    TFakeScreenGrabber grabber;
    grabber.Pixel = NoisePixel;
    const std::vector<TMonitorRect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1366, 768}};
    amb.CaptureScreenColors(0, monitors, grabber);
    ASSERT_TRUE(amb.ScrBmp.has_value());
    EXPECT_EQ(amb.ScrBmp->Width, 480);
    EXPECT_EQ(amb.ScrBmp->Height, 270);
    const TReducedImage img = MakeImage(480, 270, NoisePixel);
    EXPECT_EQ(amb.Colors()[0], ReferenceMean(img, 0, 251, 2, 268));
    EXPECT_EQ(amb.Colors()[16], ReferenceMean(img, 16, 0, 31, 2));

    // Another monitor later is grabbed into the same size.
    amb.CaptureScreenColors(1, monitors, grabber);
    EXPECT_EQ(amb.ScrBmp->Width, 480);
    EXPECT_EQ(grabber.Calls, 2);

    TAmbientLight small(1, 1, 1, 1, config);
    small.CaptureScreenColors(1, monitors, grabber);
    EXPECT_EQ(small.ScrBmp->Width, 341);
    EXPECT_EQ(small.ScrBmp->Height, 192);
}

// Frame after frame the capture asks only for the bands the last frame's bars need, and grabs
// the whole picture again in the frame where the bars grow past them; the colours are always
// those of the whole picture (the fake paints only the parts it is asked for).
TEST(CaptureScreenColors, BandGrabsGiveTheColoursOfTheWholePicture)
{
    // Each frame: the rows of the film (the rest is black bars), its colour, and whether the
    // frame needs a second, whole grab.
    struct Frame {
        std::int32_t first, last;
        TColor color;
        bool wholeAgain;
    };
    const Frame frames[] = {
        {0, 269, RGB(200, 30, 30), false},   // the first grab is whole anyway
        {0, 269, RGB(30, 200, 30), false},   // a new picture, no bars: bands suffice
        {34, 235, RGB(30, 30, 200), true},   // bars appear, deeper than the bands
        {34, 235, RGB(200, 200, 30), false}, // the same bars: bands suffice
        {30, 239, RGB(30, 200, 200), false}, // shallower bars are within the bands
        {0, 269, RGB(200, 30, 200), false},  // no bars
        {0, -1, 0, true},                    // all dark: the scans read every row
        {0, -1, 0, false},                   // while dark, the whole picture at once
        {0, 269, RGB(90, 90, 90), false},    // picture back: the whole grab had every row
    };
    TAmbientConfig config;
    TAmbientLight amb(15, 30, 15, 30, config);
    TFakeScreenGrabber grabber;
    const std::vector<TMonitorRect> monitors{{0, 0, 1920, 1080}};
    int calls = 0;
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        const Frame& f = frames[i];
        grabber.Pixel = [&f](std::int32_t x, std::int32_t y) {
            return y >= f.first && y <= f.last ? f.color ^ ((x + y) & 7) : RGB(0, 0, 0);
        };
        amb.CaptureScreenColors(0, monitors, grabber);
        calls += f.wholeAgain ? 2 : 1;
        EXPECT_EQ(grabber.Calls, calls) << "frame " << i;

        const TReducedImage img = MakeImage(480, 270, grabber.Pixel);
        std::vector<TColor> expected(90);
        SampleScreenEdges(img, DetectActiveVideoArea(img), 15, 30, 15, 30, expected);
        EXPECT_EQ(amb.Colors(), expected) << "frame " << i;
    }
    // After the first frame the picture's middle is never asked for while bands suffice.
    EXPECT_FALSE(grabber.Needs[1].CoverAll(480, 270));
    EXPECT_TRUE(grabber.Needs[0].CoverAll(480, 270));
}

TEST(CaptureScreenColors, LeavesBufferWhenNothingGrabbed)
{
    TAmbientConfig config;
    TAmbientLight amb(2, 2, 2, 2, config);
    TFakeScreenGrabber grabber;
    const std::vector<TMonitorRect> monitors{{0, 0, 1920, 1080}};
    struct Case {
        std::int32_t index;
        bool grabs;
    };
    for (const Case& c : {Case{-1, true}, {1, true}, {7, true}, {0, false}}) {
        amb.SetColorAll(RGB(1, 2, 3));
        grabber.Succeed = c.grabs;
        amb.CaptureScreenColors(c.index, monitors, grabber);
        EXPECT_EQ(amb.Colors(), std::vector<TColor>(8, RGB(1, 2, 3))) << c.index;
    }
    EXPECT_EQ(grabber.Calls, 1); // only the valid index reached the port
}
