#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "ports/ScreenGrabber.h"
#include "settings/Color.h"

// The colour of pixel (X, Y) of a reduced image.
inline TColor PixelAt(const TReducedImage& Image, std::int32_t X, std::int32_t Y)
{
    const std::uint8_t* p = Image.Row(Y) + static_cast<std::size_t>(X) * 3;
    return RGB(p[2], p[1], p[0]);
}

// An image of W x H pixels, every byte Fill.
inline TReducedImage SizedImage(std::int32_t W, std::int32_t H, std::uint8_t Fill = 0)
{
    TReducedImage img;
    img.Width = W;
    img.Height = H;
    img.Pixels.assign(static_cast<std::size_t>(W) * H * 3, Fill);
    return img;
}

// A display name on which no X server listens.
inline std::string UnusedDisplay()
{
    for (int n = 5900;; ++n) {
        struct stat st {};
        const std::string num = std::to_string(n);
        if (lstat(("/tmp/.X11-unix/X" + num).c_str(), &st) != 0 &&
            lstat(("/tmp/.X" + num + "-lock").c_str(), &st) != 0)
            return ":" + num;
    }
}
