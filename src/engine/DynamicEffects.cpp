// The eight dynamic effects of the strip model: one animation step per call.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "engine/AmbientLight.h"
#include "engine/ColorMath.h"
#include "engine/EffectConstants.h"

namespace {

// Step arithmetic: an overflow of the 32-bit counter is an error, not a wrap.
std::int32_t CheckedAdd(std::int32_t a, std::int32_t b)
{
    // The sum is taken in 64 bits, where it cannot overflow, and only then range-checked.
    const std::int64_t r = std::int64_t(a) + b;
    if (r > std::numeric_limits<std::int32_t>::max() ||
        r < std::numeric_limits<std::int32_t>::min())
        throw std::overflow_error("effect step counter overflow");
    return static_cast<std::int32_t>(r);
}

std::uint8_t Channel(std::int64_t v)
{
    // Out-of-range values throw instead of being clamped.
    if (v < 0 || v > 255)
        throw std::out_of_range("colour channel out of range");
    return static_cast<std::uint8_t>(v);
}

} // namespace

void TAmbientLight::EffectRainbow()
{
    const std::int64_t n = static_cast<std::int64_t>(FColors.size());
    for (std::int64_t i = 0; i < n; ++i) {
        // One full turn of the wheel is spread over the strip and moved back by Step; the mask
        // takes pos modulo 256, negatives included. Example: 60 LEDs, i 30 and Step 9 give 128 - 9
        // = 119, and a pos of -3 would give 253.
        const std::int64_t pos = (i * 256) / n - Step;
        FColors[static_cast<std::size_t>(i)] =
            Wheel(static_cast<std::uint8_t>(static_cast<std::uint64_t>(pos) & 0xFFu));
    }
    // The wheel moves three positions per frame, so the rainbow comes back to its start after
    // about 85 frames.
    Step = CheckedAdd(Step, 3);
}

void TAmbientLight::EffectOceanWave()
{
    EnsureLength();
    const std::size_t n = FColors.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The wave moves by waveSpeed LEDs per frame; the sine swings the hue over 160..200
        // degrees and the value over 0.2..1.0.
        const double x = (static_cast<double>(i) - Step * waveSpeed) / waveLength;
        const double s = std::sin(x);
        FColors[i] = HSVToRGB(s * 20.0 + 180.0, 0.8, s * 0.4 + 0.6);
    }
    Step = CheckedAdd(Step, 1);
}

void TAmbientLight::EffectColorBreathing()
{
    EnsureLength();
    // Step * colorSpeed is rounded to whole degrees; a negative Step gives a negative remainder,
    // which HSVToRGB wraps.
    const std::int64_t hue = RoundHalfEven(Step * colorSpeed) % 360;
    // The value runs between 0.4 and 1.0.
    const double brightness = (std::sin(Step * breatheSpeed) * 0.5 + 0.5) * 0.6 + 0.4;
    SetColorAll(HSVToRGB(static_cast<double>(hue), 1.0, brightness));
    Step = CheckedAdd(Step, 1);
}

void TAmbientLight::EffectSunriseFade(std::int32_t Position)
{
    EnsureLength();
    const std::size_t n = FColors.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Half a sine period spans the strip, shifted by Position rather than Step, so this effect
        // keeps no state of its own.
        const double a = static_cast<double>(i) / static_cast<double>(n) * std::numbers::pi +
                         Position * transitionSpeed;
        const double s = std::sin(a);
        // The hue runs from -20 to 60 degrees; adding 360 before the remainder keeps it
        // non-negative, so -20 becomes 340.
        const std::int64_t hue = (RoundHalfEven(s * 40.0 + 20.0) + 360) % 360;
        const double brightness = (s * 0.5 + 0.5) * 0.4 + 0.6;
        FColors[i] = HSVToRGB(static_cast<double>(hue), 0.8, brightness);
    }
}

void TAmbientLight::EffectFlowingLight(std::int32_t Position)
{
    EnsureLength();
    std::array<TColor, SegmentCount> segmentColors;
    // New random colours are drawn on every call, one per segment.
    for (TColor& c : segmentColors) {
        const auto r = static_cast<std::uint8_t>(FRandom(256));
        const auto g = static_cast<std::uint8_t>(FRandom(256));
        const auto b = static_cast<std::uint8_t>(FRandom(256));
        c = RGB(r, g, b);
    }
    const std::int64_t n = static_cast<std::int64_t>(FColors.size());
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t shifted = i + Position;
        // Example: 100 LEDs, i 10 and Position -30 give shifted -20, pos 80 and segment 80 * 8 /
        // 100 = 6.
        const std::int64_t pos = ((shifted % n) + n) % n; // never negative
        const std::int64_t segmentIndex = pos * SegmentCount / n;
        // Brightness runs 0.4..1.0 with a period of 30 LEDs and never exceeds 1, so Channel
        // accepts the scaled values.
        const double brightness =
            std::sin(static_cast<double>(shifted) * std::numbers::pi / 15.0) * 0.3 + 0.7;
        const TColor c = segmentColors[static_cast<std::size_t>(segmentIndex)];
        FColors[static_cast<std::size_t>(i)] =
            RGB(Channel(RoundHalfEven(GetRValue(c) * brightness)),
                Channel(RoundHalfEven(GetGValue(c) * brightness)),
                Channel(RoundHalfEven(GetBValue(c) * brightness)));
    }
}

void TAmbientLight::EffectKillFlash()
{
    // Zero means the last flash has faded out, so this call starts a new one at full intensity.
    // Intensity then runs 255, 235, ..., 15 over 13 frames, after which Step reaches 0 and the
    // next call restarts the flash.
    if (Step == 0)
        Step = MaxBrightness;
    const std::int32_t intensity = std::clamp(Step, 0, MaxBrightness);
    static constexpr std::array<TColor, 3> FlashColors{0x3C3CFF, 0x00B4FF, 0xFF50B4};
    const std::int32_t pick = FRandom(3);
    if (pick < 0 || pick >= 3)
        throw std::out_of_range("random source out of range");
    const TColor c = FlashColors[static_cast<std::size_t>(pick)];
    auto scale = [intensity](std::uint8_t ch) {
        // The integer scaling truncates: channel 255 at intensity 235 gives 235, and channel 60 at
        // intensity 15 gives 3.
        return static_cast<std::uint8_t>(ch * intensity / 255);
    };
    SetColorAll(RGB(scale(GetRValue(c)), scale(GetGValue(c)), scale(GetBValue(c))));
    Step = CheckedAdd(Step, -FadeSpeed);
    if (Step < 0)
        Step = 0;
}

void TAmbientLight::EffectSkillCooldown(double CooldownProgress)
{
    const std::size_t n = FColors.size();
    CooldownProgress = std::clamp(CooldownProgress, 0.0, 1.0);
    // Example: 30 LEDs at progress 0.5 light the first 15 in the active colour, pulsing between
    // 0.4 and 1.0 of it, and the rest take the inactive colour.
    const std::int64_t activeCount = RoundHalfEven(static_cast<double>(n) * CooldownProgress);
    const double ratio = std::sin(Step * 0.2) * 0.3 + 0.7;
    const TColor active = RGB(Channel(RoundHalfEven(GetRValue(ActiveColor) * ratio)),
                              Channel(RoundHalfEven(GetGValue(ActiveColor) * ratio)),
                              Channel(RoundHalfEven(GetBValue(ActiveColor) * ratio)));
    for (std::size_t i = 0; i < n; ++i)
        FColors[i] = static_cast<std::int64_t>(i) < activeCount ? active : InactiveColor;
    Step = CheckedAdd(Step, 1);
}

void TAmbientLight::EffectCriticalAlert()
{
    // Step advances before it is used, so the first frame already shows sin(0.15); brightness
    // spans 0..1.
    Step = CheckedAdd(Step, 1);
    const double brightness = (std::sin(Step * 0.15) + 1.0) / 2.0;
    SetColorAll(RGB(Channel(RoundHalfEven(GetRValue(AlertColor) * brightness)),
                    Channel(RoundHalfEven(GetGValue(AlertColor) * brightness)),
                    Channel(RoundHalfEven(GetBValue(AlertColor) * brightness))));
}
