/*
 * Colour conversions between packed 0x00BBGGRR values, HSL and HSV, plus the rounding and scaled
 * integer arithmetic that they and the effects rely on. Floating results become channels through
 * RoundHalfEven, and RoundChannel turns any channel outside 0..255 into std::out_of_range instead
 * of wrapping it. HSLToRGB and HSLToColor share the templated HSLChannels and HueToChannel, so the
 * double and float paths follow the same formulas in their own precision. The functions that take
 * a packed colour call CheckColor first, so a value with its top byte set is rejected before it is
 * split into channels.
 */
#include "engine/ColorMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Rounds and checks that the result is a channel value.
std::uint8_t RoundChannel(double Value)
{
    // Rounding happens before the range check, so 255.4 passes as 255, while 255.5 rounds to the
    // even 256 and throws.
    const std::int64_t v = RoundHalfEven(Value);
    if (v < 0 || v > 255)
        throw std::out_of_range("colour channel out of range");
    return static_cast<std::uint8_t>(v);
}

// Single-precision counterpart: the product is formed in float before rounding.
std::uint8_t RoundChannelF(float Value)
{
    // Widening to double is exact, so the rounding sees the float product unchanged.
    return RoundChannel(static_cast<double>(Value));
}

// One channel of the HSL to RGB conversion, worked in the precision of T throughout.
template <typename T> T HueToChannel(T p, T q, T t)
{
    // t is brought back into 0..1 by at most one turn, which covers the offsets of plus or minus
    // one third that HSLChannels adds to a hue already in 0..1.
    if (t < T(0))
        t += T(1);
    if (t > T(1))
        t -= T(1);
    // There are four pieces over the hue circle: rising from p to q up to 1/6, q up to 1/2,
    // falling back to p up to 2/3, then p. Example: p 0, q 1 and t 0.1 give 0.6.
    if (t < T(1) / T(6))
        return p + (q - p) * T(6) * t;
    if (t < T(0.5))
        return q;
    if (t < T(2) / T(3))
        return p + (q - p) * (T(2) / T(3) - t) * T(6);
    return p;
}

// Red, green and blue (0..1) of hue H (0..1), saturation S and lightness L, in T's precision.
template <typename T> std::array<T, 3> HSLChannels(T H, T S, T L)
{
    // Zero saturation is a grey: every channel equals the lightness, whatever H is.
    if (S == T(0))
        return {L, L, L};
    // q is the largest channel and p the smallest; for L 0.5 and S 1, q is 1 and p is 0, which
    // gives the pure hue.
    const T q = L < T(0.5) ? L * (T(1) + S) : L + S - L * S;
    const T p = T(2) * L - q;
    // Red sits one third of a turn ahead of green and blue one third behind. At H 0, red's t is
    // 1/3 and gives q, green's t is 0 and gives p, and blue's -1/3 wraps to 2/3 and gives p, so
    // the result is red.
    return {HueToChannel(p, q, H + T(1) / T(3)), HueToChannel(p, q, H),
            HueToChannel(p, q, H - T(1) / T(3))};
}

} // namespace

std::int64_t RoundHalfEven(double Value)
{
    // 2^63 is exactly representable; anything at or beyond it (or NaN) cannot be held.
    constexpr double Limit = 9223372036854775808.0;
    // Fast path: adding and removing 1.5 * 2^52 rounds to an integer with the default
    // IEEE mode, which is round-to-nearest, ties-to-even.
    constexpr double Magic = 6755399441055744.0;
    // Below 2^51 in size, Value + Magic lies where doubles are spaced exactly 1 apart, so the
    // addition itself rounds. Magic is even, so a tie lands on an even integer: 2.5 gives 2, 3.5
    // gives 4 and -2.5 gives -2.
    if (Value > -2251799813685248.0 && Value < 2251799813685248.0) {
        // Strict IEEE arithmetic keeps the pair from being folded (no -ffast-math here).
        const double shifted = Value + Magic;
        return static_cast<std::int64_t>(shifted - Magic);
    }
    // The negated test also catches NaN, for which both comparisons are false; the range is open,
    // so -2^63 is refused as well.
    if (!(Value > -Limit && Value < Limit))
        throw std::out_of_range("value cannot be rounded to an integer");
    // Beyond 2^51 doubles are spaced at least 0.5 apart, so diff is 0 or 0.5. fmod keeps the sign,
    // so an odd negative f gives -1 and the tie goes to f + 1, which is the even neighbour.
    const double f = std::floor(Value);
    const double diff = Value - f;
    double r = f;
    if (diff > 0.5)
        r = f + 1.0;
    else if (diff == 0.5)
        r = (std::fmod(f, 2.0) == 0.0) ? f : f + 1.0;
    if (!(r < Limit))
        throw std::out_of_range("value cannot be rounded to an integer");
    return static_cast<std::int64_t>(r);
}

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0)
        throw std::domain_error("MulDiv by zero");
    // Two 32-bit factors always fit in a 64-bit product, at most 2^62 in size, so only the
    // quotient can overflow.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    // The division runs on magnitudes so that the rounding below is symmetric; negating through
    // uint64 avoids signed overflow.
    const std::uint64_t num =
        product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    const std::uint64_t den =
        c < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(c)) : std::uint64_t(c);
    std::uint64_t q = num / den;
    const std::uint64_t rem = num % den;
    // Example: MulDiv(1, 3, 2) is 1.5, rounded to 2, and MulDiv(-1, 3, 2) gives -2.
    if (2 * rem >= den)
        ++q; // halves away from zero
    // The negative limit is one larger, so -2^31 can still be returned.
    const std::uint64_t maxMagnitude = negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (q > maxMagnitude)
        throw std::overflow_error("MulDiv result exceeds 32 bits");
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(q))
                    : static_cast<std::int32_t>(q);
}

void CheckColor(TColor Color)
{
    if ((Color & 0xFF000000u) != 0)
        throw std::out_of_range("colour has its top byte set");
}

THSL RGBToHSL(std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    const double r = R / 255.0;
    const double g = G / 255.0;
    const double b = B / 255.0;
    const double cMax = std::max({r, g, b});
    const double cMin = std::min({r, g, b});
    // H and S default to 0, which is what a grey returns through the early exit below.
    THSL out;
    out.L = (cMax + cMin) / 2.0;
    const double delta = cMax - cMin;
    if (delta == 0.0)
        return out;
    // Example: (255, 0, 0) has L 0.5 and delta 1, and the second formula gives S 1.
    out.S = out.L < 0.5 ? delta / (cMax + cMin) : delta / (2.0 - cMax - cMin);
    double h;
    // Ties between maxima go to red first, then green. The sector offsets 0, 2 and 4 count the hue
    // in sixths: (0, 0, 255) gives 4, then 4 / 6 ≈ 0.667.
    if (cMax == r)
        h = (g - b) / delta;
    else if (cMax == g)
        h = (b - r) / delta + 2.0;
    else
        h = (r - g) / delta + 4.0;
    h /= 6.0;
    // (g - b) / delta can be as low as -1, which is -1/6 after the division, so one turn is enough
    // to bring it into 0..1.
    if (h < 0.0)
        h += 1.0;
    out.H = h;
    return out;
}

double HueToRGB(double p, double q, double t)
{
    return HueToChannel(p, q, t);
}

TColor HSLToRGB(double H, double S, double L)
{
    // H, S and L are used as given; a channel pushed outside 0..255 by out-of-range input makes
    // RoundChannel throw.
    const auto [r, g, b] = HSLChannels(H, S, L);
    return RGB(RoundChannel(r * 255.0), RoundChannel(g * 255.0), RoundChannel(b * 255.0));
}

TColor AdjustSaturation(TColor Color, double Factor)
{
    CheckColor(Color);
    THSL hsl = RGBToHSL(GetRValue(Color), GetGValue(Color), GetBValue(Color));
    // Only saturation changes; hue and lightness go back unchanged, so Factor 0 gives the grey of
    // the same lightness.
    hsl.S = std::clamp(hsl.S * Factor, 0.0, 1.0);
    return HSLToRGB(hsl.H, hsl.S, hsl.L);
}

TColor AdjustBrightness(TColor Color, double Factor)
{
    CheckColor(Color);
    // Out-of-range products are clamped before rounding, so only NaN throws; an infinite Factor on
    // a zero channel also gives NaN. Example: channel 5 at Factor 0.5 is 2.5, which rounds to 2.
    auto scale = [Factor](std::uint8_t c) {
        const double v = c * Factor;
        if (std::isnan(v))
            throw std::out_of_range("brightness factor is not a number");
        if (v >= 255.0)
            return std::uint8_t{255};
        if (v <= 0.0)
            return std::uint8_t{0};
        return static_cast<std::uint8_t>(RoundHalfEven(v));
    };
    return RGB(scale(GetRValue(Color)), scale(GetGValue(Color)), scale(GetBValue(Color)));
}

TColor InterpolateColor(TColor Color1, TColor Color2, double Ratio)
{
    CheckColor(Color1);
    CheckColor(Color2);
    // Ratio is not clamped: values outside 0..1 extrapolate and throw once a channel leaves
    // 0..255. Example: 0 and 255 at Ratio 0.5 give 127.5, rounded to the even 128.
    auto mix = [Ratio](int c1, int c2) { return RoundChannel(c1 + (c2 - c1) * Ratio); };
    return RGB(mix(GetRValue(Color1), GetRValue(Color2)), mix(GetGValue(Color1), GetGValue(Color2)),
               mix(GetBValue(Color1), GetBValue(Color2)));
}

TColor HSVtoColor(double H, double S, double V)
{
    if (!std::isfinite(H) || !std::isfinite(S) || !std::isfinite(V))
        return 0;
    // This reduces H into 0..360, so -90 becomes 270. A tiny negative H can land exactly on 360,
    // which gives sector 6, and the % 6 below folds that back to 0.
    H = H - std::floor(H / 360.0) * 360.0;
    S = std::clamp(S, 0.0, 1.0);
    V = std::clamp(V, 0.0, 1.0);
    double r, g, b;
    if (S == 0.0) {
        r = g = b = V;
    } else {
        // h splits the circle into six 60-degree sectors; i picks the sector and f is the position
        // inside it. Example: H 90, S 1 and V 1 give sector 1 with f 0.5, so red is q = 0.5, green
        // 1 and blue 0, that is (128, 255, 0).
        const double h = H / 60.0;
        const double i = std::floor(h);
        const double f = h - i;
        const double p = V * (1.0 - S);
        const double q = V * (1.0 - S * f);
        const double t = V * (1.0 - S * (1.0 - f));
        switch (static_cast<int>(i) % 6) {
        case 0:
            r = V, g = t, b = p;
            break;
        case 1:
            r = q, g = V, b = p;
            break;
        case 2:
            r = p, g = V, b = t;
            break;
        case 3:
            r = p, g = q, b = V;
            break;
        case 4:
            r = t, g = p, b = V;
            break;
        case 5:
            r = V, g = p, b = q;
            break;
        default:
            return 0;
        }
    }
    // Clamping before scaling keeps every channel within 0..255, so RoundChannel cannot throw
    // here.
    auto channel = [](double x) { return RoundChannel(std::clamp(x, 0.0, 1.0) * 255.0); };
    return RGB(channel(r), channel(g), channel(b));
}

TColor HSVToRGB(double H, double S, double V)
{
    return HSVtoColor(H, S, V);
}

TColor HSLToColor(float H, float S, float L)
{
    // H is only divided by 360, not wrapped; HueToChannel corrects a hue position by one turn at
    // most.
    H = H / 360.0f;
    S = std::clamp(S, 0.0f, 1.0f);
    L = std::clamp(L, 0.0f, 1.0f);
    const auto [r, g, b] = HSLChannels(H, S, L);
    return RGB(RoundChannelF(r * 255.0f), RoundChannelF(g * 255.0f), RoundChannelF(b * 255.0f));
}

TColor Wheel(std::uint8_t Pos)
{
    // p runs backwards from Pos, and in each 85-wide third one channel rises by 3 per step while
    // another falls. Example: Pos 85 gives p 170, which takes the last branch with p 0 and yields
    // (0, 255, 0).
    int p = 255 - Pos;
    if (p < 85)
        return RGB(static_cast<std::uint8_t>(255 - 3 * p), 0, static_cast<std::uint8_t>(3 * p));
    if (p < 170) {
        p -= 85;
        return RGB(0, static_cast<std::uint8_t>(3 * p), static_cast<std::uint8_t>(255 - 3 * p));
    }
    p -= 170;
    return RGB(static_cast<std::uint8_t>(3 * p), static_cast<std::uint8_t>(255 - 3 * p), 0);
}
