/*
 * Draws an audio spectrum as one of three animated pictures (stepped bars with falling peaks and
 * sparks, coloured dot columns, or a ring of spokes) into an off-screen image that is then copied
 * to the painter. Draw throttles to one new frame per FRAME_INTERVAL_MS, clamps the levels, clears
 * the image and dispatches on FMode, which NextMode and PreviousMode cycle. Bar peaks and
 * particles persist between frames in Peak and Particles, so bars mode depends on Draw being
 * called repeatedly with a growing tick count. TimeOffset, set once per frame from the wall clock,
 * shifts the hues of bars, sparks and circle, while the dots use the clock directly.
 */
#include "ui/Visualizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QRect>

#include "base/TickCount.h"
#include "engine/ColorMath.h"
#include "ui/QtColor.h"

namespace {

double Frac(double x)
{
    // Gives the fractional part in [0,1) also for negative x: Frac(-0.25) is 0.75, so hue sums
    // wrap round the colour circle.
    return x - std::floor(x);
}

int Round(double x)
{
    // Ties go to the even integer: Round(2.5) is 2 and Round(3.5) is 4.
    return static_cast<int>(RoundHalfEven(x));
}

// Levels outside 0..1 (or NaN) would push colours and heights out of range: clamp them.
TAudioSpectrum Sanitized(const TAudioSpectrum& Levels)
{
    TAudioSpectrum out{};
    for (std::size_t i = 0; i < Levels.size(); ++i)
        out[i] = std::isfinite(Levels[i]) ? std::clamp(Levels[i], 0.0f, 1.0f) : 0.0f;
    return out;
}

} // namespace

TVisualizer::TVisualizer(TTickClock TickClock, TOleClock Now, TRandomFunc Random)
    : FTickClock(std::move(TickClock)), FNow(std::move(Now)), FRandom(std::move(Random))
{
    // Both start at the construction tick, so a Draw within the first FRAME_INTERVAL_MS returns
    // false and, with the buffer still empty, paints nothing.
    LastTime = LastDrawTime = FTickClock();
}

bool TVisualizer::Draw(QPainter& Canvas, const QRect& Rect, const TAudioSpectrum& Levels)
{
    if (Rect.isEmpty())
        return false;
    const std::uint32_t t = FTickClock();
    // Unsigned subtraction keeps the difference correct when the tick counter wraps round.
    if (t - LastDrawTime < FRAME_INTERVAL_MS) {
        // Too soon for a new frame: keep the picture that is there.
        if (FBuffer.size() == Rect.size())
            Canvas.drawImage(Rect.topLeft(), FBuffer);
        return false;
    }
    LastDrawTime = t;

    const double now = FNow();
    // TimeOffset is the fractional part of Now times 43200, a value in [0,1) that the bars,
    // particles and circle add to their hues.
    TimeOffset = static_cast<float>(Frac(now * 24 * 3600 * 0.5));

    const TAudioSpectrum levels = Sanitized(Levels);
    const int W = Rect.width();
    const int H = Rect.height();
    if (FBuffer.size() != Rect.size())
        FBuffer = QImage(W, H, QImage::Format_RGB32);
    FBuffer.fill(ToQColor(BACKGROUND_COLOR));
    {
        QPainter painter(&FBuffer);
        switch (FMode) {
        case TVisualizerMode::vmBars:
            // Elapsed is the seconds since the last drawn frame, which drives the peak fall.
            DrawBars(painter, levels, W, H, static_cast<double>(t - LastTime) / 1000.0);
            UpdateParticles(levels, W, H);
            RenderParticles(painter);
            break;
        case TVisualizerMode::vmDots:
            DrawDots(painter, levels, W, H, now);
            break;
        case TVisualizerMode::vmCircle:
            DrawCircle(painter, levels, W, H);
            break;
        }
    }
    Canvas.drawImage(Rect.topLeft(), FBuffer);
    LastTime = t;
    return true;
}

void TVisualizer::NextMode()
{
    switch (FMode) {
    // The modes form a ring: bars, dots, circle, then bars again; any other value restarts at
    // bars.
    case TVisualizerMode::vmBars:
        FMode = TVisualizerMode::vmDots;
        break;
    case TVisualizerMode::vmDots:
        FMode = TVisualizerMode::vmCircle;
        break;
    default:
        FMode = TVisualizerMode::vmBars;
        break;
    }
}

void TVisualizer::PreviousMode()
{
    switch (FMode) {
    // The same ring walked backwards; any other value goes to the circle.
    case TVisualizerMode::vmCircle:
        FMode = TVisualizerMode::vmDots;
        break;
    case TVisualizerMode::vmDots:
        FMode = TVisualizerMode::vmBars;
        break;
    default:
        FMode = TVisualizerMode::vmCircle;
        break;
    }
}

TColor TVisualizer::InterpColor(TColor Color1, TColor Color2, double T)
{
    return InterpolateColor(Color1, Color2, std::clamp(T, 0.0, 1.0));
}

void TVisualizer::DrawBars(QPainter& Canvas, const TAudioSpectrum& Levels, int W, int H,
                           double Elapsed)
{
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    // Integer width: the W % BAND_COUNT columns at the right keep the background colour.
    const int barWidth = W / BAND_COUNT;
    for (int i = 0; i < BAND_COUNT; ++i) {
        const float level = Levels[static_cast<std::size_t>(i)];
        // The 0.8 power lifts quiet bands: with H 100 and level 0.5, h is round(57.4) = 57.
        const int h = Round(H * std::pow(static_cast<double>(level), 0.8));
        const int x = i * barWidth;
        const double hue = Frac(static_cast<double>(i) / BAND_COUNT + 0.5 * TimeOffset);

        // Eight equal steps, darkest at the top.
        const int stepHeight = h / 8;
        // With h 57 the step height is 7, so the steps fill rows 43 to 98 and the h % 8 remainder
        // at the bottom stays unfilled; bars under 8 px get only their outline. Lightness runs
        // from 0.4 at the top step to 0.75 at the bottom.
        for (int step = 0; step < 8; ++step) {
            const int top = H - h + step * stepHeight;
            const double lightness = step / 8.0 * 0.4 + 0.4;
            Canvas.fillRect(QRect(x + 2, top, barWidth - 4, stepHeight),
                            ToQColor(HSLToRGB(hue, 1, lightness)));
        }

        // One-pixel outline round the bar, the gradient visible inside.
        if (h > 0) {
            Canvas.setPen(QPen(ToQColor(HSLToRGB(hue, 1, 0.8)), 1));
            Canvas.setBrush(Qt::NoBrush);
            if (h == 1)
                Canvas.drawLine(x + 1, H - 1, x + barWidth - 2, H - 1);
            else
                Canvas.drawRect(QRect(x + 1, H - h, barWidth - 3, h - 1));
        }

        // Peak hold on the linear level, falling 1.8 level units per second.
        float& peak = Peak[static_cast<std::size_t>(i)];
        if (level > peak)
            peak = level;
        else
            peak = static_cast<float>(std::max(0.0, peak - 0.03 * Elapsed * 60));

        // A peak of 0 puts y at H, so only row H-1 of the 2-px marker lies inside the image.
        const int y = Round(H - H * static_cast<double>(peak));
        Canvas.fillRect(QRect(x + 2, y - 1, barWidth - 4, 2), ToQColor(HSLToRGB(hue, 1, 0.9)));
    }
}

void TVisualizer::UpdateParticles(const TAudioSpectrum& Levels, int W, int H)
{
    const TAudioSpectrum levels = Sanitized(Levels);
    const double barWidth = static_cast<double>(W) / BAND_COUNT;

    // Move and age, newest first, dropping the dead and those fallen below the surface.
    for (auto i = Particles.size(); i-- > 0;) {
        TParticle& p = Particles[i];
        p.X = static_cast<float>(p.X + p.SpeedX * 0.8);
        p.Y = static_cast<float>(p.Y + p.SpeedY * 0.8);
        // Positive Y points down, so adding 0.05 each frame acts as gravity.
        p.SpeedY = static_cast<float>(p.SpeedY + 0.05);
        p.Life -= 1;
        if (p.Life <= 0 || p.Y > H + 10)
            Particles.erase(Particles.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // New sparks over loud bands; the random numbers are drawn in this order.
    for (int i = 0; i < BAND_COUNT; ++i) {
        const double level = levels[static_cast<std::size_t>(i)];
        if (level <= 0.25)
            continue;
        // Truncation yields a spark only from level 2/3 upward (1.5 times the level reaching 1),
        // and never more than one per band per frame, since levels are at most 1.
        const int count = static_cast<int>(level * 1.5);
        for (int k = 0; k < count; ++k) {
            TParticle p;
            p.X = static_cast<float>(i * barWidth + barWidth / 2 + FRandom(5) - 2.5);
            p.Y = static_cast<float>(H - H * level - FRandom(3));
            p.SpeedX = static_cast<float>((FRandom(100) - 50) / 80.0);
            p.SpeedY = static_cast<float>(-(FRandom(50) / 80.0 + 0.6 + level));
            p.Life = FRandom(25) + 20;
            const double hue = Frac(static_cast<double>(i) / BAND_COUNT + 0.3 * TimeOffset);
            p.Color = HSLToRGB(hue, 1, FRandom(30) / 100.0 + 0.7);
            Particles.push_back(p);
        }
    }
}

void TVisualizer::RenderParticles(QPainter& Canvas)
{
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    Canvas.setPen(Qt::NoPen);
    for (const TParticle& p : Particles) {
        // With life at 1 the radius is 0.5 and the halo alpha 200; as life falls toward 0 the
        // radius grows toward 1.6 and the halo fades out.
        const double life = static_cast<double>(p.Life) / PARTICLE_LIFETIME;
        const int alpha = std::clamp(Round(life * 200), 0, 255);
        const double radius = (1 - life) * 1.1 + 0.5;
        const QColor color = ToQColor(p.Color);

        Canvas.setBrush(color);
        const int left = Round(p.X - radius);
        const int top = Round(p.Y - radius);
        // The core is snapped to whole pixels and drawn with the colour's own alpha; the halo
        // drawn over it uses the fading alpha at 1.5 times the radius.
        Canvas.drawEllipse(QRect(left, top, Round(p.X + radius) - left, Round(p.Y + radius) - top));

        QColor halo = color;
        halo.setAlpha(alpha);
        Canvas.setBrush(halo);
        Canvas.drawEllipse(QPointF(p.X, p.Y), radius * 1.5, radius * 1.5);
    }
}

void TVisualizer::DrawDots(QPainter& Canvas, const TAudioSpectrum& Levels, int W, int H, double Now)
{
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    const int barWidth = W / BAND_COUNT;
    for (int i = 0; i < BAND_COUNT; ++i) {
        const double level = Levels[static_cast<std::size_t>(i)];
        const int h = Round(H * level);
        const int x = i * barWidth;
        // Sine and cosine keep red and green within 50..250, so the uint8 casts never wrap.
        const auto red = static_cast<std::uint8_t>(Round(std::sin(Now * 10 + 0.3 * i) * 100 + 150));
        const auto green =
            static_cast<std::uint8_t>(Round(std::cos(Now * 8 + 0.2 * i) * 100 + 150));
        const auto blue = static_cast<std::uint8_t>(Round(level * 255));
        const QColor color = ToQColor(RGB(red, green, blue));
        // A silent band still shows its bottom dot.
        for (int y = H; y >= std::max(0, H - h); y -= 6)
            Canvas.fillRect(QRect(x + 2, y - 4, barWidth - 4, 4), color);
    }
}

void TVisualizer::DrawCircle(QPainter& Canvas, const TAudioSpectrum& Levels, int W, int H)
{
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    const int cx = W / 2;
    const int cy = H / 2;
    // Spokes begin on this ring and reach up to 80 px further out at full level.
    const int radius = std::min(cx, cy) - 80;
    for (int i = 0; i < BAND_COUNT; ++i) {
        const double level = Levels[static_cast<std::size_t>(i)];
        // The highest index divides: band 63's spoke lies on band 0's.
        const double angle = static_cast<double>(i) / (BAND_COUNT - 1) * 2 * std::numbers::pi;
        // Frac already lies in [0,1), so InterpColor's clamp changes nothing here; since Frac of
        // (1 + TimeOffset) equals TimeOffset, the last band takes band 0's colour as well as its
        // angle.
        const TColor color = InterpColor(
            0x00FF00, 0x0000FF, Frac(static_cast<double>(i) / (BAND_COUNT - 1) + TimeOffset));
        Canvas.setPen(QPen(ToQColor(color), 2));
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double outer = radius + level * 80;
        Canvas.drawLine(cx + Round(radius * c), cy + Round(radius * s), cx + Round(outer * c),
                        cy + Round(outer * s));
    }
}
