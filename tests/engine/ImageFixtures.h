#pragma once

#include <cstdint>
#include <functional>

#include "ports/ScreenGrabber.h"
#include "settings/Color.h"

// Builds a 24-bit test image whose pixel (x, y) has colour Pixel(x, y).
inline TReducedImage MakeImage(std::int32_t W, std::int32_t H,
                               const std::function<TColor(std::int32_t, std::int32_t)>& Pixel)
{
    TReducedImage img;
    img.Width = W;
    img.Height = H;
    img.Pixels.resize(static_cast<std::size_t>(W) * H * 3);
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x) {
            const TColor c = Pixel(x, y);
            std::uint8_t* p = img.Row(y) + static_cast<std::size_t>(x) * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return img;
}

// A pixel pattern with no structure, so a mean over a wrong rectangle differs from the right one.
inline TColor NoisePixel(std::int32_t x, std::int32_t y)
{
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & 0xFFFFFFu;
}

// Mean colour of columns X0..X1 and rows Y0..Y1 (inclusive), computed pixel by pixel.
inline TColor ReferenceMean(const TReducedImage& Img, std::int32_t X0, std::int32_t Y0,
                            std::int32_t X1, std::int32_t Y1)
{
    std::uint64_t r = 0, g = 0, b = 0, n = 0;
    for (std::int32_t y = Y0; y <= Y1; ++y)
        for (std::int32_t x = X0; x <= X1; ++x) {
            const std::uint8_t* p = Img.Row(y) + static_cast<std::size_t>(x) * 3;
            b += p[0];
            g += p[1];
            r += p[2];
            ++n;
        }
    return RGB(static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
               static_cast<std::uint8_t>(b / n));
}
