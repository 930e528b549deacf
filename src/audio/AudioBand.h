#pragma once

#include <array>
#include <cstdint>

// The FFT bins one spectrum band reads, both ends included.
struct TAudioBand {
    std::int32_t FirstBin = 0;
    std::int32_t LastBin = 0;
};

// The 64 logarithmically spaced bands over the 1024 FFT bins, index 0 the lowest; computed
// once and shared (see AudioAnalyzer.md).
const std::array<TAudioBand, 64>& AudioBands();
