#pragma once

#include <array>

// 64 spectrum levels, index 0 the lowest of 64 logarithmically spaced bands; each 0 or
// 0.02..1, relative to the loudest band.
using TAudioSpectrum = std::array<float, 64>;
