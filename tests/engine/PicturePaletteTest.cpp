/*
 * Tests building a colour scheme from a picture file through a loader port. CaptureImageColors
 * loads the file, samples bands along the four edges into 15 left, 30 top, 15 right and 30 bottom
 * LED colours, and names the scheme after the file name. GetAverageEdgeColor then averages all 90
 * edge colours. A fake loader serves images from a map keyed by path, can mark paths as damaged,
 * and counts how many loads reach it.
 */
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "engine/PicturePalette.h"
#include "support/fakes/FakePictureLoader.h"

namespace {

const TColor Red = RGB(255, 0, 0);
const TColor Blue = RGB(0, 0, 255);

} // namespace

TEST(PicturePalette, SplitPictureFollowsTheStripOrder)
{
    TFakePictureLoader loader;
    // The left half is red and the right half blue, so each top LED, covering columns 2i..2i+1, is
    // wholly one colour.
    loader.Files["/pics/split.PNG"] =
        MakeImage(60, 30, [](std::int32_t x, std::int32_t) { return x < 30 ? Red : Blue; });
    const auto scheme = CaptureImageColors("/pics/split.PNG", loader);
    ASSERT_TRUE(scheme.has_value());
    for (TColor c : scheme->LeftColors)
        EXPECT_EQ(c, Red);
    for (TColor c : scheme->RightColors)
        EXPECT_EQ(c, Blue);
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(scheme->TopColors[i], i < 15 ? Red : Blue) << i;
        EXPECT_EQ(scheme->BottomColors[i], i < 15 ? Blue : Red) << i; // right to left
    }
    // The path is stripped to the file name and the extension's case is kept; only the CN name is
    // set.
    EXPECT_EQ(scheme->ColorNameCN, "split.PNG");
    EXPECT_TRUE(scheme->ColorNameEN.empty());
    EXPECT_TRUE(scheme->ColorNameTW.empty());
    // AverageColor is left at 0; GetAverageEdgeColor computes the mean from the LED colours
    // instead.
    EXPECT_EQ(scheme->AverageColor, 0u);
    EXPECT_EQ(GetAverageEdgeColor(*scheme), RGB(127, 0, 127)); // 45 red, 45 blue of 90
}

TEST(PicturePalette, FullHdBandBoundaries)
{
    const TPicture pic = MakeImage(1920, 1080, NoisePixel);
    const TImageEdgeColors s = SamplePictureEdges(pic);
    for (std::int32_t i = 0; i < 30; ++i)
        EXPECT_EQ(s.TopColors[std::size_t(i)], ReferenceMean(pic, 64 * i, 0, 64 * i + 63, 4)) << i;
    // Left LED 0 is the lowest: 1080 / 15 gives 72 rows, so rows 1008..1079.
    EXPECT_EQ(s.LeftColors[0], ReferenceMean(pic, 0, 1008, 4, 1079));
    EXPECT_EQ(s.LeftColors[14], ReferenceMean(pic, 0, 0, 4, 71));
    EXPECT_EQ(s.RightColors[0], ReferenceMean(pic, 1915, 0, 1919, 71));
    // Bottom LED 0 is the rightmost, so the bottom runs right to left.
    EXPECT_EQ(s.BottomColors[0], ReferenceMean(pic, 1856, 1075, 1919, 1079));
    EXPECT_EQ(s.BottomColors[29], ReferenceMean(pic, 0, 1075, 63, 1079));
}

TEST(PicturePalette, WhitePictureAndTinyPicture)
{
    TFakePictureLoader loader;
    loader.Files["/a/b/sunset.jpg"] =
        MakeImage(40, 20, [](std::int32_t, std::int32_t) { return RGB(255, 255, 255); });
    // Smaller than the band in both directions: the bands are clipped to the picture.
    loader.Files["tiny.bmp"] = MakeImage(3, 2, [](std::int32_t x, std::int32_t) {
        return RGB(static_cast<std::uint8_t>(30 * x), 0, 0);
    });
    const auto white = CaptureImageColors("/a/b/sunset.jpg", loader);
    ASSERT_TRUE(white.has_value());
    EXPECT_EQ(white->ColorNameCN, "sunset.jpg");
    EXPECT_EQ(GetAverageEdgeColor(*white), RGB(255, 255, 255));
    for (TColor c : white->BottomColors)
        EXPECT_EQ(c, RGB(255, 255, 255));

    const auto tiny = CaptureImageColors("tiny.bmp", loader);
    ASSERT_TRUE(tiny.has_value());
    // Two rows over 15 bands: only LEDs 3 (row 1) and 11 (row 0) get a row; the others are empty.
    EXPECT_EQ(tiny->LeftColors[11], RGB(30, 0, 0)); // columns 0..2 of row 0
    // An LED whose band gets no row of the picture comes out as 0.
    EXPECT_EQ(tiny->LeftColors[0], 0u);
    EXPECT_EQ(tiny->TopColors[24], RGB(60, 0, 0)); // MulDiv(24, 3, 30) = 2 (2.4), 25 -> 3 (2.5)
    EXPECT_EQ(tiny->TopColors[29], 0u);
}

TEST(PicturePalette, UnreadablePicturesReportFailure)
{
    TFakePictureLoader loader;
    loader.Files["anim.gif"] = MakeImage(10, 10, [](std::int32_t, std::int32_t) { return Red; });
    // A decoded image with no pixels also counts as a failure.
    loader.Files["empty.png"] = TPicture{};
    loader.Damaged = {"damaged.jpg"};
    for (const char* path :
         {"anim.gif", "/no/such/file.png", "damaged.jpg", "empty.png", "no_extension", ""})
        EXPECT_FALSE(CaptureImageColors(path, loader).has_value()) << path;
    EXPECT_EQ(loader.Loads, 3); // the .gif and the names without extension never reach the decoder

    TNullPictureLoader none;
    EXPECT_FALSE(CaptureImageColors("x.png", none).has_value());

    TImageEdgeColors bad;
    // A value with bits above the 24 colour bits makes the average throw out_of_range.
    bad.TopColors[3] = 0xFF000000;
    EXPECT_THROW(GetAverageEdgeColor(bad), std::out_of_range);
}
