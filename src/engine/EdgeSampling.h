#pragma once

#include <cstdint>
#include <span>

#include "ports/ScreenGrabber.h"
#include "settings/Color.h"

// Rows of a reduced screen image that hold the picture; Right and Bottom exclusive.
struct TVideoRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    friend bool operator==(const TVideoRect&, const TVideoRect&) = default;
};

// Thickness in reduced-image pixels of the band sampled along each screen edge.
inline constexpr std::int32_t ScreenEdgeThickness = 3;
// A row whose mean channel value is at most this counts as a black bar.
inline constexpr std::int32_t DarkRowLimit = 10;

// Mean colour of the rectangle (X, Y, W, H) clipped to the image; black when it is empty.
// Channels are truncated means of the blue, green and red bytes.
TColor GetAverageColor(const TReducedImage& Bmp, std::int32_t X, std::int32_t Y, std::int32_t W,
                       std::int32_t H);

// Rows beyond the depth the bar scans last read that the next grab brings up to date, so that
// bars which grow a little are still found in the bands.
inline constexpr std::int32_t BarScanMargin = 8;

// Finds the band of rows between black bars above and below a film: Top is its first row,
// Bottom the first bar row below it (height - 1 without a bar); the whole image when the
// band found is shorter than a third of the height.
TVideoRect DetectActiveVideoArea(const TReducedImage& Bmp);

// What the bar scans found, and how many rows each read.
struct TVideoScan {
    bool Decided = false;         // false: a scan needed a row outside the readable bands
    TVideoRect Area;              // as DetectActiveVideoArea gives it, when Decided
    std::int32_t TopDepth = 0;    // rows read from the top
    std::int32_t BottomDepth = 0; // rows read from the bottom
};

// DetectActiveVideoArea reading only the rows of Readable (its Top and Bottom bands), so that a
// grab of the bands alone is enough while the bars stay within them.
TVideoScan ScanActiveVideoArea(const TReducedImage& Bmp, const TImageBands& Readable);

// The bands the next grab needs for the bar scans and the edge sampling, when the bars stay
// about as deep as Last found them.
TImageBands NextGrabBands(const TVideoScan& Last);

// Fills Out (L + T + R + B entries, strip order) with the averages of the bands along the
// four edges of Area: left bottom-up, top left-to-right, right top-down, bottom right-to-left.
// Throws std::out_of_range when Out is shorter than the LED total.
void SampleScreenEdges(const TReducedImage& Bmp, const TVideoRect& Area, std::int32_t L,
                       std::int32_t T, std::int32_t R, std::int32_t B, std::span<TColor> Out);
