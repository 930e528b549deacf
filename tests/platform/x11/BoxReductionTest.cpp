#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/x11/BoxReduction.h"

namespace {

// A BGRX picture with Pad spare bytes at the end of every row, filled with noise.
struct TBgrxPicture {
    std::int32_t Width;
    std::int32_t Height;
    std::size_t Stride;
    std::vector<std::uint8_t> Bytes;

    TBgrxPicture(std::int32_t W, std::int32_t H, std::size_t Pad, unsigned Seed)
        : Width(W), Height(H), Stride(static_cast<std::size_t>(W) * 4 + Pad), Bytes(Stride * H)
    {
        std::mt19937 rng(Seed);
        for (auto& b : Bytes)
            b = static_cast<std::uint8_t>(rng());
    }
    TBgrxView View() const { return TBgrxView{Bytes.data(), Width, Height, Stride}; }
};

TReducedImage MakeImage(std::int32_t W, std::int32_t H, std::uint8_t Fill = 0x5A)
{
    TReducedImage img;
    img.Width = W;
    img.Height = H;
    img.Pixels.assign(static_cast<std::size_t>(W) * H * 3, Fill);
    return img;
}

// Plain per-pixel box average over [x0, x1) x [y0, y1), rounded half up.
void NaiveBox(const TBgrxPicture& P, std::int64_t x0, std::int64_t x1, std::int64_t y0,
              std::int64_t y1, std::uint8_t* Out)
{
    for (int c = 0; c < 3; ++c) {
        std::uint64_t sum = 0;
        for (std::int64_t y = y0; y < y1; ++y)
            for (std::int64_t x = x0; x < x1; ++x)
                sum += P.Bytes[static_cast<std::size_t>(y) * P.Stride +
                               static_cast<std::size_t>(x) * 4 + c];
        const auto n = static_cast<std::uint64_t>((x1 - x0) * (y1 - y0));
        Out[c] = static_cast<std::uint8_t>((sum + n / 2) / n);
    }
}

TReducedImage NaiveQuarter(const TBgrxPicture& P)
{
    TReducedImage img = MakeImage(P.Width / 4, P.Height / 4);
    for (std::int32_t y = 0; y < img.Height; ++y)
        for (std::int32_t x = 0; x < img.Width; ++x)
            NaiveBox(P, 4 * x, 4 * x + 4, 4 * y, 4 * y + 4, img.Row(y) + x * 3);
    return img;
}

using TReduceFn = void (*)(const TBgrxView&, TReducedImage&);

struct TQuarterCase {
    std::int32_t Width;
    std::int32_t Height;
    std::size_t Pad;
};

// Odd block counts exercise the SIMD tail, sizes off a multiple of 4 the unread remainder.
const TQuarterCase QuarterCases[] = {
    {4, 4, 0}, {8, 4, 0}, {12, 8, 0}, {20, 12, 4}, {23, 14, 12}, {64, 36, 0}, {37, 9, 8},
};

} // namespace

TEST(BoxReduction, QuarterMatchesNaiveAverageInBothVersions)
{
    for (TReduceFn fn : {&ReduceBox4, &ReduceBox4Portable, &ReduceToImage}) {
        for (const auto& c : QuarterCases) {
            const TBgrxPicture pic(c.Width, c.Height, c.Pad, 7u + static_cast<unsigned>(c.Width));
            TReducedImage img = MakeImage(c.Width / 4, c.Height / 4);
            fn(pic.View(), img);
            EXPECT_EQ(img.Pixels, NaiveQuarter(pic).Pixels)
                << c.Width << "x" << c.Height << " pad " << c.Pad;
        }
    }
}

TEST(BoxReduction, BandsLandOnTheirRowsAndColumns)
{
    // A picture reduced in bands of 8, 4 and 12 rows (the last band has 2 spare rows), the first
    // band in two pieces 3 and 4 blocks wide.
    const TBgrxPicture pic(28, 26, 4, 5);
    TReducedImage img = MakeImage(7, 6);
    const struct {
        int X, Y, W, H;
    } pieces[] = {{0, 0, 12, 8}, {12, 0, 16, 8}, {0, 8, 28, 4}, {0, 12, 28, 14}};
    for (const auto& p : pieces) {
        const TBgrxView band{pic.Bytes.data() + static_cast<std::size_t>(p.Y) * pic.Stride +
                                 static_cast<std::size_t>(p.X) * 4,
                             p.W, p.H, pic.Stride};
        ReduceBox4At(band, img, p.X / 4, p.Y / 4);
    }
    EXPECT_EQ(img.Pixels, NaiveQuarter(pic).Pixels);

    const TBgrxView tooTall{pic.Bytes.data(), pic.Width, 8, pic.Stride};
    EXPECT_THROW(ReduceBox4At(tooTall, img, 0, 5), std::invalid_argument);
    EXPECT_THROW(ReduceBox4At(tooTall, img, 0, -1), std::invalid_argument);
    EXPECT_THROW(ReduceBox4At(tooTall, img, 1, 0), std::invalid_argument);
    EXPECT_THROW(ReduceBox4At(tooTall, img, -1, 0), std::invalid_argument);
}

TEST(BoxReduction, ExtremeValuesDoNotOverflowLanes)
{
    for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{255}}) {
        TBgrxPicture pic(16, 8, 0, 1);
        std::fill(pic.Bytes.begin(), pic.Bytes.end(), v);
        for (TReduceFn fn : {&ReduceBox4, &ReduceBox4Portable}) {
            TReducedImage img = MakeImage(4, 2, 0x11);
            fn(pic.View(), img);
            EXPECT_EQ(img.Pixels, std::vector<std::uint8_t>(24, v));
        }
    }
}

TEST(BoxReduction, ChannelsKeepTheirPlacesAndRowsStayTopDown)
{
    // Top half blue (B=200), bottom half red (R=100), unused byte set to confuse a wrong order.
    TBgrxPicture pic(8, 16, 0, 1);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 8; ++x) {
            std::uint8_t* p = pic.Bytes.data() + y * pic.Stride + x * 4;
            p[0] = y < 8 ? 200 : 0;
            p[1] = 30;
            p[2] = y < 8 ? 0 : 100;
            p[3] = 77;
        }
    TReducedImage img = MakeImage(2, 4);
    ReduceBox4(pic.View(), img);
    EXPECT_EQ(img.Pixels,
              (std::vector<std::uint8_t>{200, 30, 0,   200, 30, 0,   200, 30, 0,   200, 30, 0,
                                         0,   30, 100, 0,   30, 100, 0,   30, 100, 0,   30, 100}));
}

TEST(BoxReduction, StretchAveragesCoveredSourcePixels)
{
    // Shrinking: 6x2 into 2x1, each target pixel the mean of a 3x2 block.
    TBgrxPicture shrink(6, 2, 0, 1);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 6; ++x)
            for (int c = 0; c < 4; ++c)
                shrink.Bytes[y * shrink.Stride + x * 4 + c] = static_cast<std::uint8_t>(10 * x + y);
    TReducedImage small = MakeImage(2, 1);
    StretchBox(shrink.View(), small);
    // (0+10+20)*2 + 3*1 over 6 = 10.5 -> 11; (30+40+50)*2 + 3 over 6 = 40.5 -> 41
    EXPECT_EQ(small.Pixels, (std::vector<std::uint8_t>{11, 11, 11, 41, 41, 41}));

    // Growing: 2x2 into 4x4, each source pixel copied into a 2x2 block.
    TBgrxPicture grow(2, 2, 4, 3);
    TReducedImage big = MakeImage(4, 4);
    StretchBox(grow.View(), big);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(big.Row(y)[x * 3 + c],
                          grow.Bytes[(y / 2) * grow.Stride + (x / 2) * 4 + c])
                    << x << "," << y;

    // An exact quarter through the general path gives the same as the fast one.
    const TBgrxPicture pic(40, 24, 8, 9);
    TReducedImage general = MakeImage(10, 6);
    StretchBox(pic.View(), general);
    EXPECT_EQ(general.Pixels, NaiveQuarter(pic).Pixels);
}

TEST(BoxReduction, RejectsMismatchedSizes)
{
    const TBgrxPicture pic(16, 16, 0, 1);
    TReducedImage wrongSize = MakeImage(3, 4);
    EXPECT_THROW(ReduceBox4(pic.View(), wrongSize), std::invalid_argument);
    TReducedImage unsized;
    unsized.Width = 4;
    unsized.Height = 4;
    EXPECT_THROW(ReduceToImage(pic.View(), unsized), std::invalid_argument);
    TReducedImage ok = MakeImage(4, 4);
    EXPECT_THROW(ReduceToImage(TBgrxView{nullptr, 16, 16, 64}, ok), std::invalid_argument);
    EXPECT_THROW(ReduceToImage(TBgrxView{pic.Bytes.data(), 16, 16, 32}, ok), std::invalid_argument);
}

// The copy of a server-scaled image drops the unused byte of every pixel, for widths around
// the four-pixel steps of the word-wise copy and rows with spare bytes at their end.
TEST(BoxReduction, CopyKeepsBlueGreenRedOfEveryPixel)
{
    for (std::int32_t w = 1; w <= 9; ++w) {
        const TBgrxPicture p(w, 3, static_cast<std::size_t>(w % 3) * 4, 40u + w);
        TReducedImage img = MakeImage(w, 3);
        CopyBgrx(p.View(), img);
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(img.Row(y)[x * 3 + c],
                              p.Bytes[static_cast<std::size_t>(y) * p.Stride + x * 4 + c])
                        << "width " << w << " pixel " << x << "," << y << " channel " << c;
    }
    TReducedImage other = MakeImage(4, 3);
    EXPECT_THROW(CopyBgrx(TBgrxPicture(5, 3, 0, 1).View(), other), std::invalid_argument);
}
