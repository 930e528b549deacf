/*
 * Builds repeatable test pictures of four bytes per pixel and measures how far two reduced images
 * differ. NaturalPicture sums octaves of value noise per channel over a grey base, overlays
 * flat-coloured discs and adds Gaussian grain. Every random number comes from one mt19937 seeded
 * with Seed and drawn in a fixed order, so a seed always yields the same picture. LinePicture
 * draws vertical white lines on black, and CompareImages reports the mean and largest absolute
 * byte difference.
 */
#include "platform/x11/TestPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace {

// Smooth value noise: a lattice of random values every Cell pixels, bicubically eased.
class TValueNoise {
public:
    // Cells + 2 lattice points per side keep at(x0 + 1, y0 + 1) in range up to U = Cells.
    TValueNoise(std::int32_t Cells, std::mt19937& Random) : FCells(Cells + 2)
    {
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        FValues.resize(static_cast<std::size_t>(FCells) * FCells);
        // Values are drawn row by row from the shared generator, so the order in which noises are
        // built fixes the picture.
        for (float& v : FValues)
            v = value(Random);
    }
    // U, V in [0, Cells].
    float At(float U, float V) const
    {
        // Truncation equals floor here because U and V are never negative.
        const auto x0 = static_cast<std::int32_t>(U);
        const auto y0 = static_cast<std::int32_t>(V);
        // Eased fractions give zero slope at lattice points, so the bilinear blend below shows no
        // creases.
        const float fx = Ease(U - static_cast<float>(x0));
        const float fy = Ease(V - static_cast<float>(y0));
        auto at = [&](std::int32_t x, std::int32_t y) {
            return FValues[static_cast<std::size_t>(y) * FCells + x];
        };
        const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
        const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
        return top + (bottom - top) * fy;
    }

private:
    // Smoothstep 3T² - 2T³: Ease(0) = 0, Ease(0.5) = 0.5, Ease(1) = 1.
    static float Ease(float T) { return T * T * (3.0f - 2.0f * T); }
    std::int32_t FCells;
    std::vector<float> FValues;
};

std::uint8_t Level(float V)
{
    // Rounds and then clamps, e.g. -3.2 gives 0 and 255.6 gives 255.
    return static_cast<std::uint8_t>(std::clamp(std::lround(V), 0L, 255L));
}

} // namespace

std::vector<std::uint8_t> NaturalPicture(std::int32_t W, std::int32_t H, std::uint32_t Seed)
{
    if (W <= 0 || H <= 0)
        throw std::invalid_argument("picture: no size");
    std::mt19937 random(Seed);
    // Octaves from 4 cells across the picture down to cells of 2 pixels, each half as strong
    // as the one before: the 1/f fall-off of natural scenes.
    struct TOctave {
        TValueNoise Noise[3];
        float Cells;
        float Amplitude;
    };
    std::vector<TOctave> octaves;
    float amplitude = 70.0f;
    // Cells double while twice their count fits the width, each octave at 0.55 of the last: for W
    // = 1280 that is 4 through 512 cells, eight octaves, the last with cells 2.5 pixels wide.
    for (float cells = 4; cells * 2 <= static_cast<float>(W); cells *= 2, amplitude *= 0.55f) {
        // U stays below cells, so cells + 1 lattice cells suffice.
        const auto n = static_cast<std::int32_t>(cells) + 1;
        // Each channel gets its own noise, so the octaves shift colour as well as brightness.
        octaves.push_back(
            TOctave{{TValueNoise(n, random), TValueNoise(n, random), TValueNoise(n, random)},
                    cells,
                    amplitude});
    }
    // Hard-edged shapes: discs of flat colour.
    struct TDisc {
        float X, Y, R;
        float Colour[3];
    };
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<TDisc> discs(12);
    for (TDisc& d : discs) {
        // A braced list evaluates left to right, so the draws are in a fixed order; centres can
        // fall near an edge and leave discs cut off.
        d = TDisc{unit(random) * W, unit(random) * H, (0.02f + 0.1f * unit(random)) * H, {}};
        for (float& c : d.Colour)
            c = 255.0f * unit(random);
    }
    // Grain has a standard deviation of 4 levels and is drawn per channel in scan order.
    std::normal_distribution<float> grain(0.0f, 4.0f);

    // Value-initialised, so the fourth byte of every pixel stays 0.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(W) * H * 4);
    const float base[3] = {110.0f, 120.0f, 130.0f};
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x) {
            float c[3] = {base[0], base[1], base[2]};
            for (const TOctave& o : octaves) {
                // y uses the same factor as x, so noise cells are square.
                const float scale = o.Cells / static_cast<float>(W);
                for (int k = 0; k < 3; ++k)
                    c[k] += o.Amplitude * o.Noise[k].At(static_cast<float>(x) * scale,
                                                        static_cast<float>(y) * scale);
            }
            for (const TDisc& d : discs) {
                const float dx = static_cast<float>(x) - d.X;
                const float dy = static_cast<float>(y) - d.Y;
                // Later discs blend over earlier ones, each keeping 30% of what lies beneath.
                if (dx * dx + dy * dy < d.R * d.R)
                    for (int k = 0; k < 3; ++k)
                        c[k] = 0.3f * c[k] + 0.7f * d.Colour[k];
            }
            std::uint8_t* p = out.data() + (static_cast<std::size_t>(y) * W + x) * 4;
            for (int k = 0; k < 3; ++k)
                p[k] = Level(c[k] + grain(random));
        }
    return out;
}

std::vector<std::uint8_t> LinePicture(std::int32_t W, std::int32_t H, std::int32_t Period,
                                      std::int32_t Phase)
{
    if (W <= 0 || H <= 0 || Period <= 0)
        throw std::invalid_argument("picture: no size");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(W) * H * 4, 0);
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = Phase % Period; x < W; x += Period) {
            std::uint8_t* p = out.data() + (static_cast<std::size_t>(y) * W + x) * 4;
            p[0] = p[1] = p[2] = 255;
        }
    return out;
}

TImageDifference CompareImages(const TReducedImage& A, const TReducedImage& B)
{
    // Mismatched sizes throw instead of comparing part of an image.
    if (A.Width != B.Width || A.Height != B.Height || A.Pixels.size() != B.Pixels.size())
        throw std::invalid_argument("compare: images of different sizes");
    TImageDifference d;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < A.Pixels.size(); ++i) {
        // Promoting to int keeps 10 - 200 from wrapping as an unsigned byte difference.
        const int diff = std::abs(int{A.Pixels[i]} - int{B.Pixels[i]});
        sum += static_cast<std::uint64_t>(diff);
        d.Max = std::max(d.Max, diff);
    }
    // An empty image has mean 0 rather than a division by zero.
    d.Mean =
        A.Pixels.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(A.Pixels.size());
    return d;
}
