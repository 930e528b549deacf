/*
 * Drives TVisualizer through a fixture that owns its millisecond tick, its day clock and its
 * random source, so frame timing, peak fall, sparks, mode cycling and colour blending can be
 * checked with exact numbers. Draw does its work only when enough time has passed, and it paints
 * into the visualiser's own buffer. The Pixel helper reads that buffer, not the canvas.
 */
#include <gtest/gtest.h>

#include <deque>

#include <QPainter>

#include "engine/ColorMath.h"
#include "ui/QtColor.h"
#include "ui/Visualizer.h"

namespace {

constexpr std::uint32_t START = 1000;
constexpr double MIDNIGHT = 45000.0; // a whole day: the animation phase is 0
// With 64 bands of ten pixels, band b covers x from 10b to 10b + 9, so its middle column is 10b +
// 5.
constexpr int W = 640;               // ten pixels per band
constexpr int H = 200;

// A visualiser on a test clock and a scripted random source, drawing into a memory image.
class VisualizerTest : public ::testing::Test {
protected:
    std::uint32_t Tick = START;
    double Now = MIDNIGHT;
    std::deque<std::int32_t> Script; // next random numbers; n / 2 when empty
    std::vector<std::int32_t> Asked; // the ranges asked for, in order
    // Each random request is logged in Asked and then answered from Script, so a test can set the
    // exact numbers a spark receives.
    TVisualizer Vis{[this] { return Tick; }, [this] { return Now; },
                    [this](std::int32_t n) {
                        Asked.push_back(n);
                        if (Script.empty())
                            return n / 2;
                        const std::int32_t r = Script.front();
                        Script.pop_front();
                        return r;
                    }};
    QImage Canvas{W, H, QImage::Format_RGB32};

    bool DrawAt(std::uint32_t t, const TAudioSpectrum& levels)
    {
        Tick = t;
        QPainter painter(&Canvas);
        return Vis.Draw(painter, Canvas.rect(), levels);
    }

    QColor Pixel(int x, int y) const { return Vis.Buffer().pixelColor(x, y); }
};

TAudioSpectrum Silence()
{
    return TAudioSpectrum{};
}

TAudioSpectrum OneBand(std::size_t band, float level)
{
    TAudioSpectrum levels{};
    levels[band] = level;
    return levels;
}

const QColor Background = ToQColor(TVisualizer::BACKGROUND_COLOR);

} // namespace

TEST_F(VisualizerTest, DrawsAtMostOneFrameEvery16Milliseconds)
{
    const struct {
        std::uint32_t At;
        bool Drawn;
    } sequence[] = {
        {START + 10, false}, {START + 15, false}, {START + 16, true},
        {START + 26, false}, {START + 32, true},  {START + 33, false},
    };
    // A frame is drawn only 16 ms or more after the last drawn one, and +26 is only 10 ms after
    // +16. The skipped call at +33 leaves LastTime, as well as LastDrawTime, at +32.
    for (const auto& step : sequence)
        EXPECT_EQ(DrawAt(step.At, Silence()), step.Drawn) << "at +" << step.At - START;
    EXPECT_EQ(Vis.LastDrawTime, START + 32);
    EXPECT_EQ(Vis.LastTime, START + 32);
}

TEST_F(VisualizerTest, FrameLimitHoldsAcrossTheTickCountWrap)
{
    // Set before the visualiser is built, so its first reference time is 8 ms before the wrap. The
    // unsigned difference to 0x2 is 10 ms, and to 0x8 it is 16 ms.
    Tick = 0xFFFFFFF8u;
    TVisualizer vis{[this] { return Tick; }, [] { return MIDNIGHT; },
                    [](std::int32_t) { return 0; }};
    QPainter painter(&Canvas);
    Tick = 0x00000002u; // 10 ms later
    EXPECT_FALSE(vis.Draw(painter, Canvas.rect(), Silence()));
    Tick = 0x00000008u; // 16 ms later
    EXPECT_TRUE(vis.Draw(painter, Canvas.rect(), Silence()));
}

TEST_F(VisualizerTest, SkippedFrameLeavesPeaksAndSparksAlone)
{
    ASSERT_TRUE(DrawAt(START + 20, Silence()));
    EXPECT_FALSE(DrawAt(START + 30, OneBand(3, 1.0f)));
    EXPECT_EQ(Vis.Peak[3], 0.0f);
    EXPECT_TRUE(Vis.Particles.empty());
}

TEST_F(VisualizerTest, PeakJumpsToTheLinearLevelAndFalls1Point8PerSecond)
{
    ASSERT_TRUE(DrawAt(START + 20, OneBand(3, 0.5f)));
    EXPECT_FLOAT_EQ(Vis.Peak[3], 0.5f); // the uncurved level
    ASSERT_TRUE(DrawAt(START + 40, OneBand(3, 1.0f)));
    EXPECT_FLOAT_EQ(Vis.Peak[3], 1.0f);

    // Peaks fall 1.8 a second, so 100 ms take 0.18 off 1.0 and leave 0.82. Another 500 ms would
    // take 0.9 and go below zero.
    ASSERT_TRUE(DrawAt(START + 140, Silence())); // 100 ms later
    EXPECT_NEAR(Vis.Peak[3], 0.82f, 1e-6);
    ASSERT_TRUE(DrawAt(START + 640, Silence())); // another 500 ms: below zero, held at 0
    EXPECT_EQ(Vis.Peak[3], 0.0f);
}

TEST_F(VisualizerTest, LongPauseDropsEveryPeakToZeroAtTheNextFrame)
{
    TAudioSpectrum loud{};
    loud.fill(1.0f);
    ASSERT_TRUE(DrawAt(START + 20, loud));
    // A minute without frames takes far more than the 1.8 a full peak can lose, so every peak
    // reaches zero.
    ASSERT_TRUE(DrawAt(START + 20 + 60000, Silence()));
    for (float peak : Vis.Peak)
        EXPECT_EQ(peak, 0.0f);
    // The markers lie on the bottom edge.
    EXPECT_NE(Pixel(5, H - 1), Background);
    EXPECT_EQ(Pixel(5, H - 3), Background);
}

TEST_F(VisualizerTest, BarsAreDarkestAtTheTopAndAbsentInSilence)
{
    ASSERT_TRUE(DrawAt(START + 20, OneBand(0, 1.0f)));
    // Band 0 has hue 0 at phase 0; the top step has lightness 0.4, the bottom one 0.75.
    EXPECT_EQ(Pixel(5, 10), ToQColor(HSLToRGB(0, 1, 0.4)));
    EXPECT_EQ(Pixel(5, 190), ToQColor(HSLToRGB(0, 1, 0.75)));

    ASSERT_TRUE(DrawAt(START + 40, Silence()));
    EXPECT_EQ(Pixel(5, 100), Background);
    EXPECT_EQ(Pixel(15, 100), Background);
}

TEST_F(VisualizerTest, OnlyBandsAtTwoThirdsOrMoreSpawnOneSparkPerFrame)
{
    const struct {
        float Level;
        std::size_t Sparks;
    } cases[] = {{0.0f, 0}, {0.25f, 0}, {0.6f, 0}, {0.66f, 0}, {0.67f, 1}, {0.9f, 1}, {1.0f, 1}};
    for (const auto& c : cases) {
        TVisualizer vis{[] { return START; }, [] { return MIDNIGHT; },
                        [](std::int32_t) { return 0; }};
        vis.UpdateParticles(OneBand(20, c.Level), W, H);
        EXPECT_EQ(vis.Particles.size(), c.Sparks) << "level " << c.Level;
        vis.UpdateParticles(OneBand(20, c.Level), W, H);
        EXPECT_EQ(vis.Particles.size(), 2 * c.Sparks) << "level " << c.Level;
    }
}

TEST_F(VisualizerTest, NewSparkTakesItsRandomNumbersInOrder)
{
    Script = {1, 2, 3, 4, 5, 6};
    Vis.UpdateParticles(OneBand(10, 0.9f), W, H);
    // With the script 1 to 6, the ranges 5, 3, 100 and 50 receive 1, 2, 3 and 4. So X = 100 + 5 +
    // 1 - 2.5 = 103.5, Y = 200 - 180 - 2 = 18, SpeedX = (3 - 50) / 80, and SpeedY is built from 4
    // / 80, 0.6 and the level.
    EXPECT_EQ(Asked, (std::vector<std::int32_t>{5, 3, 100, 50, 25, 30}));
    ASSERT_EQ(Vis.Particles.size(), 1u);
    const TParticle& p = Vis.Particles[0];
    EXPECT_FLOAT_EQ(p.X, 10 * 10 + 5 + 1 - 2.5f);
    EXPECT_FLOAT_EQ(p.Y, 200 - 200 * 0.9f - 2);
    EXPECT_FLOAT_EQ(p.SpeedX, (3 - 50) / 80.0f);
    EXPECT_FLOAT_EQ(p.SpeedY, -(4 / 80.0f + 0.6f + 0.9f));
    EXPECT_EQ(p.Life, 25);
    EXPECT_EQ(p.Color, HSLToRGB(10.0 / 64, 1, 0.76));
}

TEST_F(VisualizerTest, SparksMoveAgeAndDie)
{
    const struct {
        const char* Name;
        TParticle Start;
        bool Survives;
        TParticle After;
    } cases[] = {
        {"rising", {10, 50, 1, -1, 10, 7}, true, {10.8f, 49.2f, 1, -0.95f, 9, 7}},
        {"last step of life", {10, 50, 0, 0, 1, 7}, false, {}},
        {"falls to exactly 10 below",
         {10, H + 9.2f, 0, 1, 30, 7},
         true,
         {10, H + 10, 0, 1.05f, 29, 7}},
        {"falls past 10 below", {10, H + 9.5f, 0, 1, 30, 7}, false, {}},
    };
    // From the cases, a spark moves by 0.8 of its speed, then SpeedY grows by 0.05 and Life drops
    // by one. It dies when Life reaches zero or when Y goes more than 10 below the bottom: 9.2 +
    // 0.8 lands on 10 and survives, while 9.5 + 0.8 does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TVisualizer vis{[] { return START; }, [] { return MIDNIGHT; },
                        [](std::int32_t) { return 0; }};
        vis.Particles = {c.Start};
        vis.UpdateParticles(Silence(), W, H);
        ASSERT_EQ(vis.Particles.size(), c.Survives ? 1u : 0u);
        if (!c.Survives)
            continue;
        const TParticle& p = vis.Particles[0];
        EXPECT_NEAR(p.X, c.After.X, 1e-4);
        EXPECT_NEAR(p.Y, c.After.Y, 1e-4);
        EXPECT_NEAR(p.SpeedY, c.After.SpeedY, 1e-6);
        EXPECT_EQ(p.Life, c.After.Life);
        EXPECT_EQ(p.Color, c.After.Color);
    }
}

TEST_F(VisualizerTest, SurvivingSparksKeepTheirCreationOrder)
{
    // The middle spark has Life 1 and dies, and removal keeps the other two in order.
    Vis.Particles = {{1, 50, 0, 0, 5, 1}, {2, 50, 0, 0, 1, 2}, {3, 50, 0, 0, 5, 3}};
    Vis.UpdateParticles(Silence(), W, H);
    ASSERT_EQ(Vis.Particles.size(), 2u);
    EXPECT_EQ(Vis.Particles[0].Color, 1u);
    EXPECT_EQ(Vis.Particles[1].Color, 3u);
}

TEST_F(VisualizerTest, ModesCycleBothWaysAndKeepPeaksAndSparks)
{
    using M = TVisualizerMode;
    const struct {
        M From, Next, Previous;
    } cases[] = {
        {M::vmBars, M::vmDots, M::vmCircle},
        {M::vmDots, M::vmCircle, M::vmBars},
        {M::vmCircle, M::vmBars, M::vmDots},
        {static_cast<M>(7), M::vmBars, M::vmCircle}, // a bad stored value
    };
    Vis.Peak[4] = 0.5f;
    Vis.Particles = {{1, 2, 3, 4, 5, 6}};
    // A value outside the three modes steps to Bars going forward and to Circle going backward. No
    // mode change touches the peaks or sparks.
    for (const auto& c : cases) {
        Vis.SetMode(c.From);
        Vis.NextMode();
        EXPECT_EQ(Vis.Mode(), c.Next);
        Vis.SetMode(c.From);
        Vis.PreviousMode();
        EXPECT_EQ(Vis.Mode(), c.Previous);
    }
    EXPECT_EQ(Vis.Peak[4], 0.5f);
    EXPECT_EQ(Vis.Particles.size(), 1u);
}

TEST_F(VisualizerTest, DotModeShowsOneRowInSilenceAndLeavesPeaksAndSparks)
{
    Vis.SetMode(TVisualizerMode::vmDots);
    ASSERT_TRUE(DrawAt(START + 20, Silence()));
    for (int band : {0, 31, 63}) {
        // In silence each band shows a dot near the bottom, at H - 2 but not at H - 8.
        EXPECT_NE(Pixel(band * 10 + 5, H - 2), Background) << band;
        EXPECT_EQ(Pixel(band * 10 + 5, H - 8), Background) << band;
    }
    ASSERT_TRUE(DrawAt(START + 40, OneBand(0, 1.0f)));
    // A full band 0 lights a dot at row 100 - 4 - 2 = 94, yet dot mode moves no peak and spawns no
    // spark.
    EXPECT_NE(Pixel(5, 100 - (100 % 6) - 2), Background);
    EXPECT_EQ(Vis.Peak[0], 0.0f);
    EXPECT_TRUE(Vis.Particles.empty());
}

TEST_F(VisualizerTest, RingSpokeOfBandZeroPointsRightInGreen)
{
    Vis.SetMode(TVisualizerMode::vmCircle);
    TAudioSpectrum loud{};
    loud.fill(1.0f);
    Canvas = QImage(563, 256, QImage::Format_RGB32);
    ASSERT_TRUE(DrawAt(START + 20, loud));
    // Centre (281, 128), inner radius 48, full-scale spokes end at 128.
    const QColor green(0, 255, 0);
    // Either row 127 or row 128 is accepted at 90 pixels right of the centre, a point between the
    // inner radius and the spoke end. The centre and a point 140 pixels out stay background.
    EXPECT_TRUE(Pixel(281 + 90, 128) == green || Pixel(281 + 90, 127) == green);
    EXPECT_EQ(Pixel(281, 128), Background);
    EXPECT_EQ(Pixel(281 + 140, 128), Background);
}

TEST(VisualizerColors, InterpColorBlendsEachChannelAndRounds)
{
    const struct {
        TColor From, To;
        double T;
        TColor Expected;
    } cases[] = {
        {0x00FF00, 0x0000FF, 0.0, 0x00FF00},  {0x00FF00, 0x0000FF, 1.0, 0x0000FF},
        {0x00FF00, 0x0000FF, 0.5, 0x008080},  // 127.5 rounds to the even 128
        {0x000000, 0x0A0A0A, 0.25, 0x020202}, // 2.5 rounds to the even 2
        {0x000000, 0xFFFFFF, 1.5, 0xFFFFFF},  // beyond the blend range: clamped
    };
    // Each channel is blended on its own, with halves rounded to even, and a T above 1 is clamped,
    // so 1.5 gives the To colour.
    for (const auto& c : cases)
        EXPECT_EQ(TVisualizer::InterpColor(c.From, c.To, c.T), c.Expected) << c.T;
}
