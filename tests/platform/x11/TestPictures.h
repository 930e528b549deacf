#pragma once

#include <cstdint>
#include <vector>

#include "ports/ScreenGrabber.h"

// Pictures for screen-capture tests and benchmarks, as W x H pixels of four bytes (blue, green,
// red, unused), rows from the top: what an X server's 24-bit screen holds.

// A photograph-like picture: smooth shading at every scale (its energy falls with frequency
// as in natural scenes), a few hard-edged shapes and fine grain. The same for the same Seed.
std::vector<std::uint8_t> NaturalPicture(std::int32_t W, std::int32_t H, std::uint32_t Seed = 1);

// White 1-pixel vertical lines on black, one every Period columns starting at column Phase.
std::vector<std::uint8_t> LinePicture(std::int32_t W, std::int32_t H, std::int32_t Period,
                                      std::int32_t Phase = 0);

// Differences of two images of one size, over every channel of every pixel.
struct TImageDifference {
    double Mean = 0;      // mean absolute difference, in levels
    std::int32_t Max = 0; // largest absolute difference, in levels
};
TImageDifference CompareImages(const TReducedImage& A, const TReducedImage& B);
