#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/wayland/FrameReduction.h"

namespace {

// A frame of W x H pixels in memory order b, g, r, x with Pad bytes after each row.
struct TFrame {
    std::vector<std::uint8_t> Bytes;
    TFrameView View;
};

TFrame MakeFrame(int W, int H, int Pad, TPixelOrder Order, std::uint8_t (*Value)(int, int, int))
{
    TFrame f;
    const std::size_t stride = static_cast<std::size_t>(W) * 4 + Pad;
    f.Bytes.assign(stride * H, 0xEE);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c)
                f.Bytes[y * stride + x * 4 + c] = Value(x, y, c);
    f.View = {f.Bytes.data(), W, H, stride, Order};
    return f;
}

TReducedImage Sized(int W, int H)
{
    TReducedImage image;
    image.Width = W;
    image.Height = H;
    image.Pixels.assign(static_cast<std::size_t>(W) * H * 3, 0);
    return image;
}

} // namespace

// Blocks whose middle 2x2 differs from their rim: the fast way sees only the middle, the exact
// way the whole block.
TEST(FrameReduction, FastTakesTheMiddleOfEachBlockExactTakesItAll)
{
    // Middle pixels 100 + 10 * channel (+ 50 in the second block), rim pixels 20; padding 0xEE.
    const auto frame = MakeFrame(8, 4, 12, TPixelOrder::poBgrx, [](int x, int y, int c) {
        const bool middle = (x % 4 == 1 || x % 4 == 2) && (y == 1 || y == 2);
        return static_cast<std::uint8_t>(c == 3 ? 0 : middle ? 100 + 10 * c + 50 * (x / 4) : 20);
    });
    TReducedImage fast = Sized(2, 1);
    ASSERT_TRUE(ReduceFrame(frame.View, fast, TCaptureQuality::cqFast));
    EXPECT_EQ(fast.Pixels, (std::vector<std::uint8_t>{100, 110, 120, 150, 160, 170}));
    TReducedImage exact = Sized(2, 1);
    ASSERT_TRUE(ReduceFrame(frame.View, exact, TCaptureQuality::cqExact));
    // (4 * middle + 12 * 20) / 16, rounded: 40, 42.5 -> 43, 45, 52.5 -> 53, 55, 57.5 -> 58.
    EXPECT_EQ(exact.Pixels, (std::vector<std::uint8_t>{40, 43, 45, 53, 55, 58}));
}

TEST(FrameReduction, RedFirstFramesComeOutBlueFirst)
{
    const auto frame = MakeFrame(4, 4, 0, TPixelOrder::poRgbx, [](int, int, int c) {
        return static_cast<std::uint8_t>(c == 0 ? 200 : c == 1 ? 100 : c == 2 ? 50 : 255);
    });
    for (const auto quality : {TCaptureQuality::cqFast, TCaptureQuality::cqExact}) {
        TReducedImage image = Sized(1, 1);
        ASSERT_TRUE(ReduceFrame(frame.View, image, quality));
        EXPECT_EQ(image.Pixels, (std::vector<std::uint8_t>{50, 100, 200}));
    }
}

// An image sized by another monitor: each target pixel covers its share of the frame, also when
// the image is larger than the frame.
TEST(FrameReduction, OtherSizesAreStretched)
{
    // 12 x 6 frame: left half 30, right half 90 (blue channel).
    const auto frame = MakeFrame(12, 6, 0, TPixelOrder::poBgrx, [](int x, int, int c) {
        return static_cast<std::uint8_t>(c == 0 ? (x < 6 ? 30 : 90) : 0);
    });
    for (const auto quality : {TCaptureQuality::cqFast, TCaptureQuality::cqExact}) {
        TReducedImage image = Sized(2, 1);
        ASSERT_TRUE(ReduceFrame(frame.View, image, quality));
        EXPECT_EQ(image.Pixels, (std::vector<std::uint8_t>{30, 0, 0, 90, 0, 0}));
        TReducedImage larger = Sized(24, 7);
        ASSERT_TRUE(ReduceFrame(frame.View, larger, quality));
        EXPECT_EQ(larger.Row(6)[0], 30);
        EXPECT_EQ(larger.Row(6)[23 * 3], 90);
    }
}

// Bands alone: each band pixel is what the whole reduction gives, every other pixel keeps what
// the image held; in both qualities and pixel orders, at a quarter and at another size.
TEST(FrameReduction, BandsAloneMatchTheWholeReduction)
{
    const TImageBands bands{2, 1, 1};
    for (const auto order : {TPixelOrder::poBgrx, TPixelOrder::poRgbx}) {
        const auto frame = MakeFrame(40, 28, 8, order, [](int x, int y, int c) {
            return static_cast<std::uint8_t>(x * 7 + y * y * 13 + c * 50);
        });
        for (const auto quality : {TCaptureQuality::cqFast, TCaptureQuality::cqExact})
            for (const auto& [w, h] : {std::pair{10, 7}, std::pair{7, 5}}) {
                TReducedImage whole = Sized(w, h);
                ASSERT_TRUE(ReduceFrame(frame.View, whole, quality));
                TReducedImage part = Sized(w, h);
                std::fill(part.Pixels.begin(), part.Pixels.end(), std::uint8_t{0x5A});
                ASSERT_TRUE(ReduceFrame(frame.View, part, quality, bands));
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w * 3; ++x) {
                        const bool inBands = y < bands.Top || y >= h - bands.Bottom ||
                                             x / 3 < bands.Sides || x / 3 >= w - bands.Sides;
                        wrong += part.Row(y)[x] != (inBands ? whole.Row(y)[x] : 0x5A);
                    }
                EXPECT_EQ(wrong, 0) << w << "x" << h << " quality " << static_cast<int>(quality)
                                    << " order " << static_cast<int>(order);
            }
    }
}

TEST(FrameReduction, RefusesWhatDoesNotFitAndLeavesTheImage)
{
    const auto frame = MakeFrame(8, 8, 0, TPixelOrder::poBgrx,
                                 [](int, int, int) { return static_cast<std::uint8_t>(7); });
    TReducedImage wrongVector = Sized(2, 2);
    wrongVector.Pixels.resize(5);
    EXPECT_FALSE(ReduceFrame(frame.View, wrongVector, TCaptureQuality::cqFast));
    TFrameView shortStride = frame.View;
    shortStride.Stride = 31;
    TReducedImage image = Sized(2, 2);
    EXPECT_FALSE(ReduceFrame(shortStride, image, TCaptureQuality::cqFast));
    EXPECT_EQ(image.Pixels, std::vector<std::uint8_t>(12, 0));
}
