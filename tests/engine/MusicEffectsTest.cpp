#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "engine/AmbientLight.h"
#include "engine/ColorMath.h"
#include "engine/EffectConstants.h"
#include "engine/EffectTables.h"

namespace {

// 2023-06-01 00:00 local as an OLE date: midnight, so the clock-driven rainbow starts at red.
constexpr double Midnight = 45078.0;

TAudioSpectrum Bands(std::size_t First, std::size_t Last, float Level)
{
    TAudioSpectrum s{};
    for (std::size_t k = First; k <= Last; ++k)
        s[k] = Level;
    return s;
}

std::vector<std::size_t> LitIndices(const TAmbientLight& Amb)
{
    std::vector<std::size_t> lit;
    for (std::size_t i = 0; i < Amb.Colors().size(); ++i)
        if (Amb.Colors()[i] != 0)
            lit.push_back(i);
    return lit;
}

std::vector<std::size_t> Range(std::size_t First, std::size_t Last)
{
    std::vector<std::size_t> r;
    for (std::size_t i = First; i <= Last; ++i)
        r.push_back(i);
    return r;
}

// A strip with a pinned clock, dirtied so that effects that black out must do so.
struct TStrip {
    TAmbientConfig Config;
    TAmbientLight Amb;
    TStrip(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B, double Now = Midnight)
        : Amb(L, T, R, B, Config)
    {
        Amb.SetClock([Now] { return Now; });
        Amb.SetColorAll(RGB(9, 9, 9));
    }
};

} // namespace

TEST(MusicEffects, MilliSecondOfTheDay)
{
    EXPECT_EQ(MilliSecondOfTheDay(Midnight), 0);
    EXPECT_EQ(MilliSecondOfTheDay(Midnight + 0.5), 43200000);
    EXPECT_EQ(MilliSecondOfTheDay(Midnight + 1.0 / 86400000.0 * 1234), 1234);
    const double now = LocalOleNow();
    EXPECT_GT(now, 43000.0); // after 2017
    EXPECT_LT(now, 80000.0);
}

TEST(MusicEffects, SilenceFrames)
{
    const TAudioSpectrum silence{};
    for (std::int32_t mode : {1, 2, 3, 4, 6}) {
        TStrip s(20, 25, 20, 25);
        ASSERT_TRUE(RunMusicMode(s.Amb, mode, silence));
        EXPECT_EQ(s.Amb.Colors(), std::vector<TColor>(90, 0)) << "mode " << mode;
    }
    // Beat pulse: brightness 0.1, saturation 0.8, hues from the base hue along 60 degrees
    // (the clock at 0 puts the sway at sin(0) = 0).
    TStrip pulse(1, 2, 1, 2, 0.0);
    pulse.Amb.EffectBeatPulse(silence, 180.0f);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(pulse.Amb.Colors()[i], HSVtoColor(180.0 + 10.0 * i, 0.8, 0.1)) << i;
    EXPECT_EQ(pulse.Amb.Colors()[0], RGB(5, 26, 26));

    // Rainbow beat: one static rainbow starting with red, whatever the clock says.
    TStrip rainbow(1, 2, 1, 2, Midnight + 0.123);
    rainbow.Amb.EffectRainbowBeat(silence);
    EXPECT_EQ(rainbow.Amb.Colors()[0], RGB(255, 0, 0));
    EXPECT_EQ(rainbow.Amb.Colors()[2], RGB(0, 255, 0));
    EXPECT_EQ(rainbow.Amb.Colors()[4], RGB(0, 0, 255));
}

TEST(MusicEffects, BassMeterLitCounts)
{
    struct Case {
        float bass;
        std::size_t lit;
    };
    for (const Case& c : {Case{0.5f, 54}, {0.7f, 82}, {0.4f, 36}, {1.0f, 90}}) {
        TStrip s(20, 25, 20, 25);
        s.Amb.EffectLowBassLeftOnly(Bands(0, 5, c.bass));
        const auto lit = LitIndices(s.Amb);
        EXPECT_EQ(lit, Range(0, c.lit - 1)) << c.bass;
    }
    TStrip s(20, 25, 20, 25);
    s.Amb.EffectLowBassLeftOnly(Bands(0, 5, 0.5f));
    EXPECT_EQ(s.Amb.Colors()[0], RGB(255, 0, 0)); // rainbow position 0 at midnight
    EXPECT_EQ(s.Amb.Colors()[30], HSLToColor(120.0f, 1.0f, 0.5f));
}

TEST(MusicEffects, ReactiveCentreAndEndModes)
{
    // Centre mode on a side of 15 at full level: LitCount 15, div 2 = 7, so LEDs 1..13.
    TStrip centre(15, 0, 0, 0);
    centre.Amb.EffectAudioReactive(Bands(0, 7, 1.0f), 2, 1, MusicBaseColor1, MusicBaseColor2);
    EXPECT_EQ(LitIndices(centre.Amb), Range(1, 13));
    EXPECT_EQ(centre.Amb.Colors()[7], RGB(255, 0, 0)); // the centre has PosRatio 0
    // d = 1 has PosRatio 1 / (15 / 2): the rainbow's 48 degrees, both sides of the centre.
    EXPECT_EQ(centre.Amb.Colors()[8], HSLToColor(48.0f, 1.0f, 0.5f));
    EXPECT_EQ(centre.Amb.Colors()[6], centre.Amb.Colors()[8]);

    // LitCount 1 (level 1/15) lights nothing in centre mode.
    centre.Amb.EffectAudioReactive(Bands(0, 7, 1.0f / 15), 2, 1, 0, 0);
    EXPECT_TRUE(LitIndices(centre.Amb).empty());

    // End mode on the right side with LitCount 5: the lowest five, PosRatio 0 at the bottom.
    TStrip end(0, 0, 15, 0);
    end.Amb.EffectAudioReactive(Bands(0, 7, 1.0f / 3), 3, 0, MusicBaseColor1, MusicBaseColor2);
    EXPECT_EQ(LitIndices(end.Amb), Range(10, 14));
    EXPECT_EQ(end.Amb.Colors()[14], MusicBaseColor1);

    // Mode 3 blends blue at the centre to red at the ends; top and bottom use the mids.
    TStrip mixed(3, 4, 3, 4);
    mixed.Amb.EffectAudioReactive(Bands(0, 31, 1.0f), 3, 1, MusicBaseColor1, MusicBaseColor2);
    const auto& c = mixed.Amb.Colors();
    EXPECT_EQ(c[1], MusicBaseColor1);       // left centre
    EXPECT_EQ(c[0], 0u);                    // d = 1 is not below 3 div 2
    EXPECT_EQ(c[3 + 2], MusicBaseColor1);   // top centre
    EXPECT_EQ(c[3 + 1], RGB(128, 50, 168)); // top d = 1: ratio 0.5
    EXPECT_EQ(c[3 + 0], 0u);                // d = 2 not below 4 div 2
}

TEST(MusicEffects, ReactiveMidsAndStretch)
{
    EXPECT_FLOAT_EQ(StretchLevel(0.39f), 0.39f);
    EXPECT_FLOAT_EQ(StretchLevel(0.5f), 0.65f);
    // Mids 0.5 stretch to 0.65: top of 20 in centre mode lights round(13) div 2 = 6 each way.
    TStrip s(0, 20, 0, 0);
    s.Amb.EffectAudioReactive(Bands(8, 31, 0.5f), 0, 0, RGB(1, 2, 3), 0);
    EXPECT_EQ(LitIndices(s.Amb), Range(5, 15));
    EXPECT_EQ(s.Amb.Colors()[10], RGB(1, 2, 3));
}

TEST(MusicEffects, ReactiveTwoWithOddTop)
{
    // L 5, T 33, R 5, B 7: A = 0..20, B = 21..41, C = 42..48; entry 49 stays black.
    TStrip s(5, 33, 5, 7);
    s.Amb.EffectAudioReactive2(Bands(0, 31, 1.0f), 2, 0, MusicBaseColor1, MusicBaseColor2);
    auto expected = Range(0, 41);
    for (std::size_t i : Range(43, 47)) // C centred on 45: 7 div 2 = 3 each way, minus the ends
        expected.push_back(i);
    EXPECT_EQ(LitIndices(s.Amb), expected);
    EXPECT_EQ(s.Amb.Colors()[0], RGB(255, 0, 0));  // A from its start
    EXPECT_EQ(s.Amb.Colors()[41], RGB(255, 0, 0)); // B from its end
    EXPECT_EQ(s.Amb.Colors()[45], RGB(255, 0, 0)); // C's centre
}

TEST(MusicEffects, BeatWaveSides)
{
    // Full level on a side of 15: the ends black, the middle white.
    TStrip full(15, 0, 0, 0);
    full.Amb.EffectBeatWave(Bands(2, 4, 1.0f));
    EXPECT_EQ(full.Amb.Colors()[0], 0u);
    EXPECT_EQ(full.Amb.Colors()[14], 0u);
    EXPECT_EQ(full.Amb.Colors()[13], HSLToColor(0.0f, 1.0f, 1.0f / 7.0f));
    EXPECT_EQ(full.Amb.Colors()[7], RGB(255, 255, 255));

    // Bands at 0.25: level 0.5, intensity 0.5^1.5; one-LED sides glow at the full wave.
    const float intensity = 0.35355339f;
    TStrip sides(1, 2, 1, 3);
    sides.Amb.EffectBeatWave(Bands(2, 4, 0.25f));
    const auto& c = sides.Amb.Colors();
    EXPECT_EQ(c[0], HSLToColor(0.0f, 1.0f, intensity)); // left, hue 0
    EXPECT_EQ(c[0], RGB(180, 0, 0));
    EXPECT_EQ(c[1], 0u);                                  // top j = 0: dist 1
    EXPECT_EQ(c[2], HSLToColor(90.0f, 1.0f, intensity));  // top j = 1: the middle
    EXPECT_EQ(c[3], HSLToColor(180.0f, 1.0f, intensity)); // right, one LED
    EXPECT_EQ(c[5], HSLToColor(270.0f, 1.0f, intensity)); // bottom middle

    // The hue turns one degree every 15 ms.
    TStrip later(1, 0, 0, 0, Midnight + 15.0 * 100 / 86400000.0);
    later.Amb.EffectBeatWave(Bands(2, 4, 0.25f));
    EXPECT_EQ(later.Amb.Colors()[0], HSLToColor(100.0f, 1.0f, intensity));
}

TEST(MusicEffects, ModeTableAndEmptyStrip)
{
    const TAudioSpectrum loud = Bands(0, 63, 0.8f);
    for (std::int32_t mode = 1; mode <= MusicModeCount; ++mode) {
        TStrip empty(0, 0, 0, 0);
        EXPECT_TRUE(RunMusicMode(empty.Amb, mode, loud));
        EXPECT_TRUE(empty.Amb.Colors().empty());
        TStrip s(3, 3, 3, 3);
        EXPECT_TRUE(RunMusicMode(s.Amb, mode, loud));
        EXPECT_NE(LitIndices(s.Amb).size(), 0u) << "mode " << mode;
    }
    TStrip s(3, 3, 3, 3);
    for (std::int32_t other : {0, 9, -2})
        EXPECT_FALSE(RunMusicMode(s.Amb, other, loud));
    EXPECT_EQ(s.Amb.Colors(), std::vector<TColor>(12, RGB(9, 9, 9)));

    // Modes 1 and 5 are the same bass meter.
    TStrip one(3, 3, 3, 3), five(3, 3, 3, 3);
    RunMusicMode(one.Amb, 1, Bands(0, 5, 0.3f));
    RunMusicMode(five.Amb, 5, Bands(0, 5, 0.3f));
    EXPECT_EQ(one.Amb.Colors(), five.Amb.Colors());
}

TEST(MusicEffects, DynamicColorModes)
{
    TStrip s(1, 0, 0, 0);
    s.Amb.SetRandom([](std::int32_t n) { return n - 1; });
    struct Case {
        std::int32_t mode;
        double pos;
        TColor out;
    };
    const Case cases[] = {
        {0, 0.7, MusicBaseColor1},    {1, 0.2, RGB(254, 254, 254)},
        {2, 0.0, RGB(255, 0, 0)},     {2, 1.0 / 3, HSLToColor(120.0f, 1, 0.5f)},
        {3, 0.0, MusicBaseColor1},    {3, 1.0, MusicBaseColor2},
        {3, 7.0, MusicBaseColor2},    {3, 0.5, RGB(128, 50, 168)},
        {4, 0.5, RGB(255, 255, 255)}, {-1, 0.5, RGB(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Amb.GetDynamicColor(c.pos, c.mode, MusicBaseColor1, MusicBaseColor2, 0), c.out)
            << c.mode << ' ' << c.pos;
    // The rainbow turns once every 3.6 s: 900 ms is a quarter turn.
    EXPECT_EQ(s.Amb.GetDynamicColor(0.0, 2, 0, 0, 900), HSLToColor(90.0f, 1, 0.5f));
}
