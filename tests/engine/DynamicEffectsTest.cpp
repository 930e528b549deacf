/*
 * Runs each dynamic effect of TAmbientLight for one or more frames, either directly or through
 * RunDynamicEffect by effect number, and checks LED colours and the Step counter afterwards. A
 * scripted random source returns chosen values and records each requested range, so tests can pin
 * random colour picks and check how often and with what bound the effects draw. Strips are built
 * from four side counts, and the colour buffer holds their sum, for example 20 + 25 + 20 + 25 =
 * 90.
 */
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine/AmbientLight.h"
#include "engine/ColorMath.h"
#include "engine/EffectTables.h"

namespace {

// A random source that returns the given values in turn and records each range asked for.
struct TScriptedRandom {
    std::vector<std::int32_t> Values;
    std::vector<std::int32_t> Ranges;
    std::size_t Next = 0;

    TRandomFunc Func()
    {
        // The lambda captures this, so the TScriptedRandom must outlive any light that holds the
        // returned function.
        return [this](std::int32_t n) {
            Ranges.push_back(n);
            // The modulo wraps the index, so a short script repeats: {0, 1, 2} yields 0, 1, 2, 0,
            // 1, ...
            return Values[Next++ % Values.size()];
        };
    }
};

} // namespace

TEST(DynamicEffects, FirstFrames)
{
    struct Case {
        std::int32_t effect;
        TColor led0;
        std::int32_t stepAfter;
    };
    // Each case gives the effect number, LED 0's colour after one frame with tick 0 and a random
    // source that always returns 0, and the Step value that frame leaves.
    const Case cases[] = {
        {1, RGB(255, 0, 0), 3},   {2, RGB(31, 153, 153), 1},  {3, RGB(178, 0, 0), 1},
        {4, RGB(204, 95, 41), 0}, {6, RGB(255, 60, 60), 235}, {7, RGB(0, 140, 178), 1},
        {8, RGB(147, 17, 17), 1},
    };
    for (const Case& c : cases) {
        TAmbientConfig config;
        TAmbientLight amb(20, 25, 20, 25, config);
        // Returning 0 fixes every random pick, so each first frame is deterministic.
        amb.SetRandom([](std::int32_t) { return 0; });
        ASSERT_TRUE(RunDynamicEffect(amb, c.effect, 0));
        EXPECT_EQ(amb.Colors()[0], c.led0) << "effect " << c.effect;
        EXPECT_EQ(amb.EffectStep(), c.stepAfter) << "effect " << c.effect;
    }
    // Progress 1.0 and an unchanging first frame of the alert: every LED the same colour.
    TAmbientConfig config;
    TAmbientLight amb(20, 25, 20, 25, config);
    amb.EffectSkillCooldown(1.0);
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(90, RGB(0, 140, 178)));
}

TEST(DynamicEffects, RainbowAlongTheStrip)
{
    TAmbientConfig config;
    TAmbientLight amb(20, 25, 20, 25, config);
    amb.EffectRainbow();
    const auto& c = amb.Colors();
    EXPECT_EQ(c[0], RGB(255, 0, 0));
    EXPECT_EQ(c[30], RGB(0, 255, 0));
    EXPECT_EQ(c[45], RGB(0, 126, 129));
    EXPECT_EQ(c[60], RGB(0, 0, 255));
    amb.EffectRainbow();
    EXPECT_EQ(amb.Colors()[1], Wheel(255)); // (2 - 3) and 255
    // Two rainbow frames leave Step at 6, so each frame adds 3, matching effect 1's first-frame
    // step of 3.
    EXPECT_EQ(amb.EffectStep(), 6);
}

TEST(DynamicEffects, KillFlashFadesAndRestarts)
{
    TAmbientConfig config;
    TAmbientLight amb(1, 1, 1, 1, config);
    TScriptedRandom random;
    random.Values = {0, 1, 2};
    amb.SetRandom(random.Func());
    const TColor flash[] = {RGB(255, 60, 60), RGB(255, 180, 0), RGB(180, 80, 255)};
    for (std::int32_t frame = 0; frame < 14; ++frame) {
        // Intensity falls by 20 per frame from 255, reaching 15 at frame 12; frame 13 restarts the
        // flash at full intensity.
        const std::int32_t intensity = frame < 13 ? 255 - 20 * frame : 255;
        // Cycling through the scripted values 0, 1, 2 picks flash[frame % 3] on every frame.
        const TColor base = flash[frame % 3];
        amb.EffectKillFlash();
        EXPECT_EQ(amb.Colors()[3],
                  RGB(static_cast<std::uint8_t>(GetRValue(base) * intensity / 255),
                      static_cast<std::uint8_t>(GetGValue(base) * intensity / 255),
                      static_cast<std::uint8_t>(GetBValue(base) * intensity / 255)))
            << "frame " << frame;
    }
    // Fourteen frames make fourteen draws, each with range 3, one per frame including the fading
    // ones.
    EXPECT_EQ(random.Ranges, std::vector<std::int32_t>(14, 3));

    // Left at 3000 by another effect: full intensity for 138 frames, then 240.
    amb.setStep(3000);
    amb.SetRandom([](std::int32_t) { return 0; });
    for (int frame = 0; frame < 138; ++frame) {
        amb.EffectKillFlash();
        ASSERT_EQ(amb.Colors()[0], RGB(255, 60, 60)) << frame;
    }
    amb.EffectKillFlash();
    // The 139th frame after Step 3000 is the first below full intensity.
    EXPECT_EQ(GetRValue(amb.Colors()[0]), 240);
}

TEST(DynamicEffects, FlowingLightSegments)
{
    TAmbientConfig config;
    TAmbientLight amb(4, 4, 4, 4, config); // 16 LEDs, two per segment
    TScriptedRandom random;
    for (std::int32_t k = 0; k < 24; ++k)
        random.Values.push_back(k * 10); // segment s = (30s, 30s + 10, 30s + 20)
    amb.SetRandom(random.Func());
    amb.EffectFlowingLight(3);
    // The 24 draws of range 256 are three channels for each of 8 segments.
    EXPECT_EQ(random.Ranges, std::vector<std::int32_t>(24, 256));
    // LED 0 sits at position 3 (segment 1) with brightness sin(3 pi / 15) * 0.3 + 0.7.
    EXPECT_EQ(amb.Colors()[0], RGB(26, 35, 44));
    // LED 13 wraps to position 0 (segment 0): brightness sin(16 pi / 15) * 0.3 + 0.7 = 0.6376.
    EXPECT_EQ(amb.Colors()[13], RGB(0, 6, 13));
    EXPECT_EQ(amb.EffectStep(), 0); // driven by the caller's counter only
}

TEST(DynamicEffects, EmptyStripAdvancesCounters)
{
    struct Case {
        std::int32_t effect;
        std::int32_t stepAfter;
    };
    // On an empty strip each effect still advances Step by the same amount it does on 90 LEDs;
    // effects 4 and 5 leave it at 0.
    for (const Case& c : {Case{1, 3}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 235}, {7, 1}, {8, 1}}) {
        TAmbientConfig config;
        TAmbientLight amb(0, 0, 0, 0, config);
        amb.SetRandom([](std::int32_t) { return 1; });
        ASSERT_TRUE(RunDynamicEffect(amb, c.effect, 5));
        EXPECT_TRUE(amb.Colors().empty());
        EXPECT_EQ(amb.EffectStep(), c.stepAfter) << "effect " << c.effect;
    }
}

TEST(DynamicEffects, TableAndCounterLimits)
{
    TAmbientConfig config;
    TAmbientLight amb(2, 2, 2, 2, config);
    amb.SetColorAll(RGB(7, 7, 7));
    // Numbers outside 1..8 return false and touch neither the colours nor Step.
    for (std::int32_t other : {0, 9, -1})
        EXPECT_FALSE(RunDynamicEffect(amb, other, 1));
    EXPECT_EQ(amb.Colors(), std::vector<TColor>(8, RGB(7, 7, 7)));
    EXPECT_EQ(amb.EffectStep(), 0);

    // Effects 4 and 5 move with the tick counter, not with Step.
    TAmbientLight a(2, 2, 2, 2, config), b(2, 2, 2, 2, config);
    a.EffectSunriseFade(0);
    b.EffectSunriseFade(63);
    // Different ticks give different frames, while Step stays 0.
    EXPECT_NE(a.Colors(), b.Colors());
    EXPECT_EQ(b.EffectStep(), 0);

    // One rainbow frame adds 3 to max - 2, which would pass the int32 limit, so the effect throws
    // instead of wrapping.
    amb.setStep(std::numeric_limits<std::int32_t>::max() - 2);
    EXPECT_THROW(amb.EffectRainbow(), std::overflow_error);
}
