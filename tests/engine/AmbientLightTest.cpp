#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine/AmbientLight.h"

namespace {

// Fills a 15/30/15/30 strip with its own buffer indices (a 1:1 scheme) and turns the
// correction off, so GetColors only reorders.
void FillWithIndices(TAmbientLight& Amb, TAmbientConfig& Config)
{
    Amb.SetSaturation(1.0);
    Config.Brightness = 1.0;
    TImageEdgeColors scheme;
    TColor id = 0;
    for (auto* side : {scheme.LeftColors.data(), scheme.TopColors.data(), scheme.RightColors.data(),
                       scheme.BottomColors.data()}) {
        const std::size_t n =
            (side == scheme.TopColors.data() || side == scheme.BottomColors.data()) ? 30 : 15;
        for (std::size_t k = 0; k < n; ++k)
            side[k] = id++;
    }
    Amb.ApplyEdgeColors(scheme);
}

} // namespace

TEST(AmbientLight, CreationAndLayout)
{
    TAmbientConfig config;
    TAmbientLight amb(20, 33, 20, 37, config);
    EXPECT_EQ(amb.TotalLEDCount(), 110);
    EXPECT_EQ(amb.LEDCountLeft(), 20);
    EXPECT_EQ(amb.LEDCountTop(), 33);
    EXPECT_EQ(amb.LEDCountRight(), 20);
    EXPECT_EQ(amb.LEDCountBottom(), 37);
    EXPECT_EQ(amb.Saturation(), 1.5);
    EXPECT_EQ(amb.EffectStep(), 0);
    EXPECT_FALSE(amb.ScrBmp.has_value());
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(110, 0));

    amb.SetColorAll(RGB(1, 2, 3));
    amb.SetLayout(20, 33, 20, 37); // same counts: colours kept
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(110, RGB(1, 2, 3)));
    amb.SetLayout(20, 33, 20, 36); // new counts: new length, black
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(109, 0));
    amb.SetColorAll(RGB(9, 9, 9));
    amb.Clear();
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(109, 0));
}

TEST(AmbientLight, RejectsBadCounts)
{
    TAmbientConfig config;
    EXPECT_THROW(TAmbientLight(-1, 0, 0, 0, config), std::invalid_argument);
    EXPECT_THROW(TAmbientLight(0x7FFFFFFF, 1, 0, 0, config), std::overflow_error);
    TAmbientLight amb(1, 1, 1, 1, config);
    amb.SetColorAll(RGB(5, 5, 5));
    EXPECT_THROW(amb.SetLayout(1, -1, 1, 1), std::invalid_argument);
    EXPECT_EQ(amb.TotalLEDCount(), 4); // the old layout and colours stay
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(4, RGB(5, 5, 5)));
}

TEST(AmbientLight, EmptyLayoutGivesEmptyFrameInBothDirections)
{
    TAmbientConfig config;
    TAmbientLight amb(0, 0, 0, 0, config);
    for (TStripDirection d : {TStripDirection::sdClockwise, TStripDirection::sdCounterClockwise}) {
        config.Direction = d;
        EXPECT_TRUE(amb.GetColors().empty());
    }
}

TEST(AmbientLight, DirectionOrder)
{
    TAmbientConfig config;
    TAmbientLight amb(2, 3, 2, 3, config);
    std::vector<TColor> src(10);
    std::iota(src.begin(), src.end(), 0u);
    config.Direction = TStripDirection::sdClockwise;
    EXPECT_EQ(amb.ApplyDirection(src), src);
    config.Direction = TStripDirection::sdCounterClockwise;
    EXPECT_EQ(amb.ApplyDirection(src), (std::vector<TColor>{6, 5, 4, 3, 2, 1, 0, 9, 8, 7}));
    // A source of another length is passed through unchanged.
    const std::vector<TColor> shortSrc{1, 2, 3};
    EXPECT_EQ(amb.ApplyDirection(shortSrc), shortSrc);
}

TEST(AmbientLight, GetColorsCorrectsThenReorders)
{
    TAmbientConfig config;
    TAmbientLight amb(15, 30, 15, 30, config);
    FillWithIndices(amb, config);
    config.Direction = TStripDirection::sdCounterClockwise;
    const std::vector<TColor> out = amb.GetColors();
    ASSERT_EQ(out.size(), 90u);
    EXPECT_EQ(out[0], 59u);  // right side from its last entry
    EXPECT_EQ(out[15], 44u); // then the top from its last entry
    EXPECT_EQ(out[45], 14u); // then the left from its top
    EXPECT_EQ(out[60], 89u); // then the bottom from its last entry
    EXPECT_EQ(amb.Colors()[0], 0u);

    struct Case {
        double brightness;
        TColor in, out;
    };
    for (const Case& c : {Case{1.0, RGB(200, 100, 100), RGB(225, 75, 75)},
                          {0.5, RGB(200, 100, 100), RGB(112, 38, 38)},
                          {0.5, RGB(1, 1, 1), RGB(0, 0, 0)},
                          {0.5, RGB(3, 3, 3), RGB(2, 2, 2)},
                          {1.005, RGB(200, 100, 100), RGB(226, 75, 75)}}) {
        TAmbientLight strip(1, 1, 1, 1, config);
        config.Brightness = c.brightness; // read at every frame, not at creation
        strip.SetColorAll(c.in);
        EXPECT_EQ(strip.GetColors(), std::vector<TColor>(4, c.out)) << c.brightness;
        EXPECT_EQ(strip.Brightness(), c.brightness);
    }
    // Saturation 1 and brightness within 1 % skip the correction entirely.
    TAmbientLight plain(1, 0, 0, 0, config);
    plain.SetSaturation(1.0);
    config.Brightness = 1.009;
    plain.SetColorAll(RGB(200, 100, 100));
    EXPECT_EQ(plain.GetColors(), std::vector<TColor>{RGB(200, 100, 100)});
}

TEST(AmbientLight, EveryFrameIsCorrectedOnceFromTheProducersBuffer)
{
    // A producer that does not renew the buffer (a failed grab) must not make the strip darker
    // or shift its hue frame after frame: each frame corrects the producer's colours afresh.
    TAmbientConfig config;
    config.Direction = TStripDirection::sdCounterClockwise;
    TAmbientLight amb(2, 3, 2, 3, config);
    amb.SetColorAll(RGB(118, 42, 12));
    for (double brightness : {0.5, 1.0}) {
        config.Brightness = brightness;
        const std::vector<TColor> first = amb.GetColors();
        ASSERT_EQ(first.size(), 10u);
        if (brightness == 0.5) {
            EXPECT_EQ(first.front(), RGB(65, 18, 0));
        }
        for (int frame = 1; frame < 8; ++frame)
            EXPECT_EQ(amb.GetColors(), first) << "frame " << frame << " at " << brightness;
        EXPECT_EQ(amb.Colors(), std::vector<TColor>(10, RGB(118, 42, 12)));
    }
}

TEST(AmbientLight, InterpolateArrayMixes)
{
    // Red alternates 0/200 so a wrong neighbour pair shows; green carries 8 * index, blue
    // a constant 50.
    auto source = [](std::size_t n) {
        std::vector<TColor> s(n);
        for (std::size_t k = 0; k < n; ++k)
            s[k] = RGB(k % 2 ? 200 : 0, static_cast<std::uint8_t>(8 * k), 50);
        return s;
    };
    struct Case {
        std::size_t from;
        std::int32_t to, led;
        TColor out;
    };
    const Case cases[] = {
        {15, 30, 0, RGB(0, 0, 50)},
        {15, 30, 1, RGB(97, 4, 50)}, // 0-1 at 0.4828
        {15, 30, 2, RGB(193, 8, 50)},
        {15, 30, 3, RGB(110, 12, 50)}, // 0-1 at 0.9655, 1-2 at 0.4483
        {15, 30, 29, RGB(0, 112, 50)},
        {30, 15, 1, RGB(14, 17, 50)}, // 2-3 at 0.0714
        {30, 15, 14, RGB(200, 232, 50)},
        {15, 4, 0, RGB(0, 0, 50)},
        {15, 4, 1, RGB(133, 37, 50)},
        {15, 4, 2, RGB(133, 75, 50)}, // 4-5 at 0.667, 9-10 at 0.333
        {15, 4, 3, RGB(0, 112, 50)},
        {15, 1, 0, RGB(0, 0, 50)}, // one LED: first colour
        {1, 5, 4, RGB(0, 0, 50)},
    };
    for (const Case& c : cases) {
        const auto src = source(c.from);
        const auto out = InterpolateArray(src, c.to);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(c.to));
        EXPECT_EQ(out[std::size_t(c.led)], c.out) << c.from << "->" << c.to << " LED " << c.led;
    }
    EXPECT_TRUE(InterpolateArray({}, 0).empty());
    EXPECT_EQ(InterpolateArray({}, 3), std::vector<TColor>(3, 0));
    const auto same = source(30);
    EXPECT_EQ(InterpolateArray(same, 30), same);
}

TEST(AmbientLight, ApplyEdgeColorsResamplesEachSide)
{
    TAmbientConfig config;
    TImageEdgeColors scheme;
    for (std::size_t k = 0; k < 15; ++k) {
        scheme.LeftColors[k] = RGB(1, 0, static_cast<std::uint8_t>(k));
        scheme.RightColors[k] = RGB(3, 0, static_cast<std::uint8_t>(k));
    }
    for (std::size_t k = 0; k < 30; ++k) {
        scheme.TopColors[k] = RGB(2, 0, static_cast<std::uint8_t>(k));
        scheme.BottomColors[k] = RGB(4, 0, static_cast<std::uint8_t>(k));
    }
    scheme.AverageColor = RGB(255, 255, 255); // not used

    TAmbientLight full(15, 30, 15, 30, config);
    full.ApplyEdgeColors(scheme);
    std::vector<TColor> expected;
    expected.insert(expected.end(), scheme.LeftColors.begin(), scheme.LeftColors.end());
    expected.insert(expected.end(), scheme.TopColors.begin(), scheme.TopColors.end());
    expected.insert(expected.end(), scheme.RightColors.begin(), scheme.RightColors.end());
    expected.insert(expected.end(), scheme.BottomColors.begin(), scheme.BottomColors.end());
    EXPECT_EQ(full.Colors(), expected);

    // A side without LEDs takes nothing; a side of one LED takes its first colour.
    TAmbientLight odd(1, 0, 2, 1, config);
    odd.ApplyEdgeColors(scheme);
    EXPECT_EQ(odd.Colors(),
              (std::vector<TColor>{RGB(1, 0, 0), RGB(3, 0, 0), RGB(3, 0, 14), RGB(4, 0, 0)}));
}
