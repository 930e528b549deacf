#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/AudioSpectrum.h"
#include "engine/OleClock.h"
#include "engine/RandomSource.h"
#include "ports/ScreenGrabber.h"
#include "settings/AmbientConfig.h"
#include "settings/Color.h"
#include "settings/ImageEdgeColors.h"

// The LED strip model: the layout (LEDs per side), the frame buffer in clockwise order
// from the lower-left corner (left bottom-up, top left-to-right, right top-down, bottom
// right-to-left) and the little state the effects keep between frames. Every producer
// writes the whole buffer; GetColors corrects it and orders it for the strip's wiring.
// UI thread only.
class TAmbientLight {
public:
    // Stores the counts (each >= 0, else std::invalid_argument) and a reference to the
    // settings whose Brightness and Direction every GetColors reads; the buffer starts black.
    TAmbientLight(std::int32_t LeftCount, std::int32_t TopCount, std::int32_t RightCount,
                  std::int32_t BottomCount, const TAmbientConfig& Config);

    // --- layout and buffer ---

    // Sizes the buffer to TotalLEDCount and blacks it out.
    void InitColors();
    // Sets every entry to black.
    void Clear();
    // Sets every entry to Color (a solid colour frame).
    void SetColorAll(TColor Color);
    // Changes the layout; the same counts keep the buffer, new counts resize and black it out.
    void SetLayout(std::int32_t LeftCount, std::int32_t TopCount, std::int32_t RightCount,
                   std::int32_t BottomCount);
    // Sum of the four counts; std::overflow_error when it leaves 32 bits.
    std::int32_t TotalLEDCount() const;

    // --- taking a frame ---

    // Returns a corrected copy of the buffer (saturation boost, brightness) in the strip's
    // wiring order. The buffer itself stays as the producer left it, so a frame that no
    // producer renews (a failed grab) is sent again unchanged rather than corrected twice.
    std::vector<TColor> GetColors() const;
    // Applies the saturation factor and the settings' brightness to every entry of Colors.
    void ApplyColorCorrection(std::span<TColor> Colors) const;
    // Returns SourceColors in the controller's order: a copy when clockwise, reversed per
    // side (right, top, left, bottom) when counter-clockwise.
    std::vector<TColor> ApplyDirection(std::span<const TColor> SourceColors) const;
    // Replaces the buffer by the four-sided scheme resampled onto the layout.
    void ApplyEdgeColors(const TImageEdgeColors& EdgeColors);

    // --- properties ---

    // The layout as other code reads it: the LED count of each side.
    std::int32_t LEDCountLeft() const { return FLeftCount; }
    std::int32_t LEDCountTop() const { return FTopCount; }
    std::int32_t LEDCountRight() const { return FRightCount; }
    std::int32_t LEDCountBottom() const { return FBottomCount; }
    // The saturation factor of the correction (1.5 from creation on).
    double Saturation() const { return FSaturation; }
    void SetSaturation(double Value) { FSaturation = Value; }
    // The user's brightness factor, read from the settings.
    double Brightness() const { return FConfig.Brightness; }
    // The shared effect step counter.
    std::int32_t EffectStep() const { return Step; }
    void setStep(std::int32_t Value) { Step = Value; }
    // The raw frame buffer as the producers left it (no correction, clockwise order).
    const std::vector<TColor>& Colors() const { return FColors; }

    // Replaces the pseudo-random source of EffectFlowingLight and EffectKillFlash.
    void SetRandom(TRandomFunc Random) { FRandom = std::move(Random); }
    // Replaces the clock (an OLE Automation date) that the music effects read.
    void SetClock(TOleClock Clock) { FClock = std::move(Clock); }

    // --- screen edge capture ---

    // Grabs monitor MonitorIndex into ScrBmp (made on the first call at a quarter of that
    // monitor's size), skips black bars and fills the buffer with the edge averages.
    // An index out of range or a failed grab leaves the buffer untouched.
    void CaptureScreenColors(std::int32_t MonitorIndex, std::span<const TMonitorRect> Monitors,
                             IScreenGrabber& Grabber);

    // --- dynamic effects (one step per call) ---

    // One rainbow along the strip, moving 3 wheel positions per frame.
    void EffectRainbow();
    // Blue-green waves travelling towards higher indices.
    void EffectOceanWave();
    // One colour for the whole strip, breathing while its hue walks round the circle.
    void EffectColorBreathing();
    // Warm sunrise colours; Position is the caller's tick counter.
    void EffectSunriseFade(std::int32_t Position);
    // Eight runs of random colours under a brightness ripple; Position as above.
    void EffectFlowingLight(std::int32_t Position);
    // A random-coloured flash fading out over 13 frames, then again.
    void EffectKillFlash();
    // The active colour on the first CooldownProgress part of the strip, pulsing.
    void EffectSkillCooldown(double CooldownProgress);
    // A red alert pulse from black to full red.
    void EffectCriticalAlert();

    // --- music effects (one frame from one tick's levels) ---

    // A bass meter filling the strip from index 0 in moving rainbow colours.
    void EffectLowBassLeftOnly(const TAudioSpectrum& Levels);
    // A meter per side: bass on left and right, mids on top and bottom.
    void EffectAudioReactive(const TAudioSpectrum& Levels, std::int32_t ColorMode,
                             std::int32_t ExpandMode, TColor BaseColor1, TColor BaseColor2);
    // Bass over the left half, mids over the right half and the bottom.
    void EffectAudioReactive2(const TAudioSpectrum& Levels, std::int32_t ColorMode,
                              std::int32_t ExpandMode, TColor BaseColor1, TColor BaseColor2);
    // A glow in the middle of every side, one hue per side, 90 degrees apart.
    void EffectBeatWave(const TAudioSpectrum& Levels);
    // The whole strip pulsing with the beat around BaseHue (degrees).
    void EffectBeatPulse(const TAudioSpectrum& Levels, float BaseHue);
    // A full rainbow whose rotation jumps with the music's energy.
    void EffectRainbowBeat(const TAudioSpectrum& Levels);

    // Colour of a lit LED at PosRatio along its run, by ColorMode (0 base colour, 1 random,
    // 2 clock-driven rainbow, 3 blend of the base colours, other white). MsOfDay drives mode 2.
    TColor GetDynamicColor(double PosRatio, std::int32_t ColorMode, TColor BaseColor1,
                           TColor BaseColor2, std::int32_t MsOfDay);

    // Effect step counter shared by the dynamic effects 1, 2, 3, 6, 7 and 8.
    std::int32_t Step = 0;
    // The reduced screen image of the edge capture; absent until the first capture.
    std::optional<TReducedImage> ScrBmp;
    // The parts of ScrBmp the next grab brings up to date (the whole image at first).
    TImageBands FGrabBands;

private:
    void CheckLayout(std::int32_t LeftCount, std::int32_t TopCount, std::int32_t RightCount,
                     std::int32_t BottomCount) const;
    void EnsureLength();
    void LightRun(std::int32_t Start, std::int32_t Count, float Level, bool FromCentre,
                  bool Backwards, std::int32_t ColorMode, TColor BaseColor1, TColor BaseColor2,
                  std::int32_t MsOfDay);
    void ApplySide(std::int32_t Count, float BaseHue, float Intensity, std::size_t& Offset);

    std::int32_t FTopCount = 0;
    std::int32_t FBottomCount = 0;
    std::int32_t FLeftCount = 0;
    std::int32_t FRightCount = 0;
    std::vector<TColor> FColors;
    double FSaturation = 1.5;
    const TAmbientConfig& FConfig;
    TRandomFunc FRandom;
    TOleClock FClock;
};

// Stretches a level for the audio-reactive meters: x below 0.4, else x * 1.3.
float StretchLevel(float x);

// Resamples Src onto TargetCount colours: the ends keep the first and last colour and the
// LEDs between mix neighbours evenly (single-precision positions). One LED takes Src[0].
std::vector<TColor> InterpolateArray(std::span<const TColor> Src, std::int32_t TargetCount);
