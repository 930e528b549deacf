#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>

#include "audio/AudioSpectrum.h"
#include "base/TickCount.h"
#include "engine/OleClock.h"
#include "engine/RandomSource.h"
#include "settings/Color.h"
#include "ui/UiColors.h"

class QPainter;
class QRect;

// The three drawings of the spectrum; stored in the settings as 0..2.
enum class TVisualizerMode : std::uint8_t {
    vmBars = 0,   // gradient bars with peak markers and rising sparks
    vmDots = 1,   // stacked dots
    vmCircle = 2, // a ring of spokes
};

// One spark rising from a loud band.
struct TParticle {
    float X = 0;      // pixels from the left of the drawing surface
    float Y = 0;      // pixels from the top, growing downwards
    float SpeedX = 0; // pixels per step before the 0.8 step scale
    float SpeedY = 0; // negative upwards
    std::int32_t Life = 0;
    TColor Color = 0;
};

// Draws the 64 spectrum levels in one of three modes. A plain object: it keeps the peaks,
// the sparks and the frame stamps between frames, and paints into any QPainter, so it runs
// without a display. Clock and random numbers are injected so tests can pin them.
class TVisualizer {
public:
    static constexpr int BAND_COUNT = 64;
    static constexpr int TARGET_FPS = 60;
    static constexpr std::uint32_t FRAME_INTERVAL_MS = 1000 / TARGET_FPS; // 16
    static constexpr int PARTICLE_LIFETIME = 45;
    static constexpr TColor BACKGROUND_COLOR = WINDOW_COLOR;

    // A 32-bit millisecond tick count; differences are taken modulo 2^32.
    using TTickClock = std::function<std::uint32_t()>;

    // Peaks 0, bars mode, both stamps at the current tick, no sparks.
    explicit TVisualizer(TTickClock TickClock = TickCount32, TOleClock Now = LocalOleNow,
                         TRandomFunc Random = MakeDefaultRandom());

    // Renders one frame of Levels into Rect of Canvas through the off-screen buffer. Returns
    // false (and only repeats the last picture) when less than 16 ms passed since the last
    // frame; an empty rectangle draws nothing.
    bool Draw(QPainter& Canvas, const QRect& Rect, const TAudioSpectrum& Levels);

    // vmBars -> vmDots -> vmCircle -> vmBars; peaks and sparks stay as they are.
    void NextMode();
    // The same cycle backwards.
    void PreviousMode();

    // Moves, ages and removes the sparks, then spawns new ones over loud bands (W x H surface).
    void UpdateParticles(const TAudioSpectrum& Levels, int W, int H);

    // Per-channel blend c1 + (c2 - c1) * t, rounded; t is clamped to 0..1.
    static TColor InterpColor(TColor Color1, TColor Color2, double T);

    // The off-screen picture of the last frame (null before the first one).
    const QImage& Buffer() const noexcept { return FBuffer; }

    // The drawing mode; the music section restores the saved one.
    TVisualizerMode Mode() const noexcept { return FMode; }
    void SetMode(TVisualizerMode Mode) noexcept { FMode = Mode; }

    // State between frames.
    std::array<float, BAND_COUNT> Peak{};
    std::uint32_t LastTime = 0;     // tick at the start of the last completed frame
    std::uint32_t LastDrawTime = 0; // tick at the start of the last frame
    float TimeOffset = 0;           // animation phase 0..1, one turn every two seconds
    std::vector<TParticle> Particles;

private:
    void DrawBars(QPainter& Canvas, const TAudioSpectrum& Levels, int W, int H, double Elapsed);
    void DrawDots(QPainter& Canvas, const TAudioSpectrum& Levels, int W, int H, double Now);
    void DrawCircle(QPainter& Canvas, const TAudioSpectrum& Levels, int W, int H);
    void RenderParticles(QPainter& Canvas);

    TVisualizerMode FMode = TVisualizerMode::vmBars;
    TTickClock FTickClock;
    TOleClock FNow;
    TRandomFunc FRandom;
    QImage FBuffer;
};
