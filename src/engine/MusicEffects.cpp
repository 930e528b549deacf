// The music effects of the strip model: one frame from one tick's spectrum levels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "engine/AmbientLight.h"
#include "engine/ColorMath.h"

namespace {

// Single-precision mean of bands First..Last divided by Divisor.
float BandMean(const TAudioSpectrum& Levels, std::size_t First, std::size_t Last, float Divisor)
{
    // Last is inclusive, and callers pass the band count as Divisor, so the result is a plain
    // mean.
    float sum = 0.0f;
    for (std::size_t k = First; k <= Last; ++k)
        sum += Levels[k];
    return sum / Divisor;
}

// Bass (bands 0-7) and mids (8-31), stretched and kept to 0..1: what the reactive effects show.
struct TReactiveLevels {
    float Low;
    float Mid;
};

TReactiveLevels ReactiveLevels(const TAudioSpectrum& Levels)
{
    // Bands 0-7 are averaged over 8 and bands 8-31 over 24 before StretchLevel; the clamp bounds
    // whatever it returns.
    return {std::clamp(StretchLevel(BandMean(Levels, 0, 7, 8.0f)), 0.0f, 1.0f),
            std::clamp(StretchLevel(BandMean(Levels, 8, 31, 24.0f)), 0.0f, 1.0f)};
}

double Frac(double x)
{
    // The sign is kept: Frac(2.75) is 0.75, but Frac(-0.25) stays -0.25.
    return x - std::trunc(x);
}

std::uint8_t Blend(std::uint8_t c1, std::uint8_t c2, double Ratio)
{
    // Example: 0 and 255 at Ratio 0.5 give 127.5, rounded to the even 128; the clamp covers a
    // Ratio outside 0..1.
    const std::int64_t v = RoundHalfEven(c1 * (1.0 - Ratio) + c2 * Ratio);
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

} // namespace

TColor TAmbientLight::GetDynamicColor(double PosRatio, std::int32_t ColorMode, TColor BaseColor1,
                                      TColor BaseColor2, std::int32_t MsOfDay)
{
    // Mode 0 gives the solid base colour, 1 a random colour, 2 a rainbow that moves with the time
    // of day, and 3 a gradient between the base colours; any other mode gives white.
    switch (ColorMode) {
    case 0:
        CheckColor(BaseColor1);
        return BaseColor1;
    case 1: {
        const auto r = static_cast<std::uint8_t>(FRandom(255));
        const auto g = static_cast<std::uint8_t>(FRandom(255));
        const auto b = static_cast<std::uint8_t>(FRandom(255));
        return RGB(r, g, b);
    }
    case 2: {
        // MsOfDay / 10 adds 100 degrees per second, and PosRatio spreads a full turn over the run.
        // Example: MsOfDay 1000 and PosRatio 0.25 give (100 + 90) / 360, which keeps 190 degrees.
        const double hue = Frac((MsOfDay / 10.0 + PosRatio * 360.0) / 360.0) * 360.0;
        return HSLToColor(static_cast<float>(hue), 1.0f, 0.5f);
    }
    case 3: {
        CheckColor(BaseColor1);
        CheckColor(BaseColor2);
        const double ratio = std::clamp(PosRatio, 0.0, 1.0);
        return RGB(Blend(GetRValue(BaseColor1), GetRValue(BaseColor2), ratio),
                   Blend(GetGValue(BaseColor1), GetGValue(BaseColor2), ratio),
                   Blend(GetBValue(BaseColor1), GetBValue(BaseColor2), ratio));
    }
    default:
        return 0xFFFFFF;
    }
}

void TAmbientLight::LightRun(std::int32_t Start, std::int32_t Count, float Level, bool FromCentre,
                             bool Backwards, std::int32_t ColorMode, TColor BaseColor1,
                             TColor BaseColor2, std::int32_t MsOfDay)
{
    if (Count <= 0)
        return;
    // A run must lie inside the buffer or the call throws; LEDs that are not lit keep whatever the
    // caller left in them.
    if (Start < 0 ||
        static_cast<std::size_t>(Start) + static_cast<std::size_t>(Count) > FColors.size())
        throw std::out_of_range("LED run outside the buffer");
    // Example: 10 LEDs at Level 0.35 give 3.5, rounded to 4; a Level above 1 is capped by the min
    // below.
    const std::int64_t litCount = RoundHalfEven(static_cast<double>(Count) * Level);
    const std::size_t s = static_cast<std::size_t>(Start);
    if (!FromCentre) {
        const std::int64_t lit = std::min<std::int64_t>(litCount, Count);
        for (std::int32_t j = 0; j < lit; ++j) {
            // Backwards fills from the run's last LED toward its first, while PosRatio still
            // counts from the lit end.
            const std::size_t p = Backwards ? s + static_cast<std::size_t>(Count - 1 - j)
                                            : s + static_cast<std::size_t>(j);
            FColors[p] = GetDynamicColor(static_cast<double>(j) / Count, ColorMode, BaseColor1,
                                         BaseColor2, MsOfDay);
        }
        return;
    }
    // From the centre, LEDs closer than reach to index Count / 2 are lit, 2 * reach - 1 of them
    // for a positive reach, and Backwards has no effect. Example: Count 10 and litCount 6 give
    // reach 3, which lights indexes 3..7.
    const std::int32_t c = Count / 2;
    const double half = Count / 2.0;
    const std::int64_t reach = litCount / 2;
    for (std::int32_t j = 0; j < Count; ++j) {
        // The colour position is the distance from the centre as a share of half the run, 0 at the
        // centre.
        const std::int32_t d = std::abs(j - c);
        if (d < reach)
            FColors[s + static_cast<std::size_t>(j)] =
                GetDynamicColor(d / half, ColorMode, BaseColor1, BaseColor2, MsOfDay);
    }
}

void TAmbientLight::EffectLowBassLeftOnly(const TAudioSpectrum& Levels)
{
    // The buffer is cleared first so that LEDs beyond the lit count are dark.
    Clear();
    float bass = BandMean(Levels, 0, 5, 6.0f);
    // Louder bass is boosted, so 0.5 becomes 0.6 and 0.7 becomes 0.91, and the result is then
    // capped at 1.
    if (bass > 0.6f)
        bass *= 1.3f;
    else if (bass > 0.45f)
        bass *= 1.2f;
    bass = std::clamp(bass, 0.0f, 1.0f);
    const std::size_t n = FColors.size();
    if (n == 0)
        return;
    const std::int64_t litCount = RoundHalfEven(static_cast<double>(n) * bass);
    const std::int32_t ms = MilliSecondOfTheDay(FClock());
    // The lit LEDs run from index 0 along the whole strip, whatever the side counts, in the
    // time-of-day rainbow.
    for (std::size_t i = 0; i < n && static_cast<std::int64_t>(i) < litCount; ++i)
        FColors[i] = GetDynamicColor(static_cast<double>(i) / static_cast<double>(n), 2, 0, 0, ms);
}

void TAmbientLight::EffectAudioReactive(const TAudioSpectrum& Levels, std::int32_t ColorMode,
                                        std::int32_t ExpandMode, TColor BaseColor1,
                                        TColor BaseColor2)
{
    Clear();
    const auto [low, mid] = ReactiveLevels(Levels);
    if (FColors.empty())
        return;
    // The clock is read only for colour mode 2, the one that uses MsOfDay.
    const std::int32_t ms = ColorMode == 2 ? MilliSecondOfTheDay(FClock()) : 0;
    const bool centred = ExpandMode != 0;
    std::int32_t s = 0;
    // Each side starts where the previous one ended, in strip order left, top, right, bottom; s is
    // shared through the capture.
    auto side = [&](std::int32_t n, float level, bool fromCentre, bool backwards) {
        if (n <= 0)
            return;
        LightRun(s, n, level, fromCentre, backwards, ColorMode, BaseColor1, BaseColor2, ms);
        s += n;
    };
    // Left and right follow the bass, and top and bottom the mids. Top and bottom always grow from
    // their centre, and the right side is lit backwards when not centred.
    side(FLeftCount, low, centred, false);
    side(FTopCount, mid, true, false);
    side(FRightCount, low, centred, true);
    side(FBottomCount, mid, true, false);
}

void TAmbientLight::EffectAudioReactive2(const TAudioSpectrum& Levels, std::int32_t ColorMode,
                                         std::int32_t ExpandMode, TColor BaseColor1,
                                         TColor BaseColor2)
{
    Clear();
    const auto [low, mid] = ReactiveLevels(Levels);
    if (FColors.empty())
        return;
    const std::int32_t ms = ColorMode == 2 ? MilliSecondOfTheDay(FClock()) : 0;
    const bool centred = ExpandMode != 0;
    // The top side is halved between two runs: the one from index 0 follows the bass, and the
    // second follows the mids and is lit from its far end when not centred.
    const std::int32_t nA = FLeftCount + FTopCount / 2;
    const std::int32_t nB = FRightCount + FTopCount / 2;
    LightRun(0, nA, low, centred, false, ColorMode, BaseColor1, BaseColor2, ms);
    LightRun(nA, nB, mid, centred, true, ColorMode, BaseColor1, BaseColor2, ms);
    LightRun(nA + nB, FBottomCount, mid, true, false, ColorMode, BaseColor1, BaseColor2, ms);
}

void TAmbientLight::ApplySide(std::int32_t Count, float BaseHue, float Intensity,
                              std::size_t& Offset)
{
    if (Count <= 0)
        return;
    // Lightness falls linearly from the middle LED to 0 at the ends, scaled by Intensity. Example:
    // 5 LEDs with mid 2 give 0, 0.5, 1, 0.5 and 0 times Intensity, and lightness 1 in HSL is
    // white.
    const std::int32_t mid = Count / 2;
    for (std::int32_t j = 0; j < Count; ++j) {
        // A side of one LED has no span: that LED takes the side's colour at full wave.
        const double dist = mid == 0 ? 0.0 : std::abs(j - mid) / static_cast<double>(mid);
        const double wave = (1.0 - dist) * Intensity;
        const TColor colour = HSLToColor(BaseHue, 1.0f, static_cast<float>(wave));
        // Offset advances for every LED, even past the buffer end, so later sides stay aligned
        // while writes beyond the end are dropped.
        if (Offset < FColors.size())
            FColors[Offset] = colour;
        ++Offset;
    }
}

void TAmbientLight::EffectBeatWave(const TAudioSpectrum& Levels)
{
    if (FColors.empty())
        return;
    // Bands 2, 3 and 4 are weighted 0.4, 0.4 and 0.2, then doubled and clamped; the power of 1.5
    // damps low levels, so 0.5 becomes about 0.354.
    float level = Levels[2] * 0.4f + Levels[3] * 0.4f + Levels[4] * 0.2f;
    level = std::clamp(level * 2.0f, 0.0f, 1.0f);
    const float intensity = static_cast<float>(std::pow(static_cast<double>(level), 1.5));
    // The hue moves one degree per 15 ms, and each side is a quarter turn ahead of the one before
    // it.
    const std::int32_t hue = (MilliSecondOfTheDay(FClock()) / 15) % 360;
    std::size_t offset = 0;
    ApplySide(FLeftCount, static_cast<float>(hue), intensity, offset);
    ApplySide(FTopCount, static_cast<float>(hue + 90), intensity, offset);
    ApplySide(FRightCount, static_cast<float>(hue + 180), intensity, offset);
    ApplySide(FBottomCount, static_cast<float>(hue + 270), intensity, offset);
}

void TAmbientLight::EffectBeatPulse(const TAudioSpectrum& Levels, float BaseHue)
{
    const std::size_t n = FColors.size();
    if (n == 0)
        return;
    const float bass = BandMean(Levels, 0, 5, 6.0f);
    const float highs = BandMean(Levels, 21, 63, 43.0f);
    // Bands 0-5 and 21-63 are combined with the bass weighted heavily, capped at 1. For energy in
    // 0..1, saturation then runs 0.8..1.0 and brightness 0.1..0.8 with the square of the energy.
    const float beatEnergy = std::min(bass * 2.7f + highs * 0.2f, 1.0f);
    const double pulseHue = BaseHue + std::sin(FClock() * 50000.0) * 60.0;
    const double sat = beatEnergy * 0.2 + 0.8;
    const double brightness = static_cast<double>(beatEnergy) * beatEnergy * 0.7 + 0.1;
    for (std::size_t i = 0; i < n; ++i) {
        // The hue spreads 60 degrees over the strip, shifted by the pulse and by 30 degrees per
        // unit of highs.
        double ledHue = static_cast<double>(i) / static_cast<double>(n) * 60.0 + pulseHue +
                        static_cast<double>(highs) * 30.0;
        // Only finite hues are reduced into 0..360 before being rounded to whole degrees.
        if (std::isfinite(ledHue)) {
            if (std::abs(ledHue) >= 1e6) // keeps the loops below short for absurd inputs
                ledHue = std::fmod(ledHue, 360.0);
            while (ledHue < 0.0)
                ledHue += 360.0;
            while (ledHue >= 360.0)
                ledHue -= 360.0;
        }
        FColors[i] = HSVtoColor(static_cast<double>(RoundHalfEven(ledHue)), sat, brightness);
    }
}

void TAmbientLight::EffectRainbowBeat(const TAudioSpectrum& Levels)
{
    const float energy = std::clamp(BandMean(Levels, 0, 63, 64.0f), 0.0f, 1.0f);
    const std::size_t n = FColors.size();
    if (n == 0)
        return;
    // The rainbow's rotation speed scales with the mean of all 64 bands; HSVToRGB reduces the sum
    // below to one turn.
    const double hueOffset = Frac(FClock() * 10.0 * static_cast<double>(energy)) * 360.0;
    for (std::size_t i = 0; i < n; ++i)
        FColors[i] =
            HSVToRGB(static_cast<double>(i) / static_cast<double>(n) * 360.0 + hueOffset, 1.0, 1.0);
}
