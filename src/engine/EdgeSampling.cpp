/*
 * Averages regions of a reduced screen image stored as blue, green and red byte triples, finds
 * black bars above and below the picture, and fills the LED buffer from bands along the screen
 * edges. ScanActiveVideoArea reads rows from the top and from the bottom until five bright rows in
 * a row mark the picture. NextGrabBands turns the depths those scans read into the bands the next
 * grab must supply. SampleScreenEdges averages the edge bands of the area found through
 * GetAverageColor. Pixel reads happen only after a check that the buffer holds Width * Height * 3
 * bytes.
 */
#include "engine/EdgeSampling.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/ColorMath.h"

namespace {

// Sum of Count bytes. Eight bytes at a time are added as four 16-bit lanes of a 64-bit
// word; a lane gains at most 510 per step, so it is emptied every 128 steps.
std::uint64_t ByteSum(const std::uint8_t* p, std::size_t Count)
{
    // Masking with this keeps the even bytes of a word in four 16-bit lanes; shifting by 8 first
    // does the same for the odd bytes.
    constexpr std::uint64_t LowBytes = 0x00FF00FF00FF00FFull;
    std::uint64_t total = 0;
    while (Count >= 8) {
        std::uint64_t lanes = 0;
        // 128 steps of at most 510 make 65280, still below 65536, so no lane carries into its
        // neighbour before it is emptied.
        const std::size_t steps = std::min<std::size_t>(Count / 8, 128);
        for (std::size_t s = 0; s < steps; ++s, p += 8) {
            std::uint64_t w;
            // memcpy reads the eight bytes with no alignment requirement.
            std::memcpy(&w, p, 8);
            lanes += (w & LowBytes) + ((w >> 8) & LowBytes);
        }
        Count -= steps * 8;
        total +=
            (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
    // Example: 20 bytes take two words and then 4 single bytes here.
    for (; Count > 0; --Count)
        total += *p++;
    return total;
}

// Integer mean of the three channels of one row.
std::int32_t RowMean(const TReducedImage& Bmp, std::int32_t y)
{
    // The only caller returns early for a non-positive Width, so the divisor is never zero.
    const std::size_t bytes = static_cast<std::size_t>(Bmp.Width) * 3;
    return static_cast<std::int32_t>(ByteSum(Bmp.Row(y), bytes) / bytes);
}

} // namespace

TColor GetAverageColor(const TReducedImage& Bmp, std::int32_t X, std::int32_t Y, std::int32_t W,
                       std::int32_t H)
{
    if (W <= 0 || H <= 0)
        return 0;
    // X and Y are raised to 0 without shortening W or H; the 64-bit differences below then cut the
    // size at the right and bottom edges without overflow.
    X = std::max(X, 0);
    Y = std::max(Y, 0);
    W = static_cast<std::int32_t>(std::min<std::int64_t>(W, std::int64_t(Bmp.Width) - X));
    H = static_cast<std::int32_t>(std::min<std::int64_t>(H, std::int64_t(Bmp.Height) - Y));
    if (W <= 0 || H <= 0)
        return 0;
    if (Bmp.Pixels.size() < static_cast<std::size_t>(Bmp.Width) * Bmp.Height * 3)
        throw std::out_of_range("image buffer smaller than its size");
    // Pixels are stored blue first, so p[0] is blue and p[2] is red.
    std::uint64_t sumB = 0, sumG = 0, sumR = 0;
    for (std::int32_t y = Y; y < Y + H; ++y) {
        const std::uint8_t* p = Bmp.Row(y) + static_cast<std::size_t>(X) * 3;
        const std::uint8_t* end = p + static_cast<std::size_t>(W) * 3;
        for (; p != end; p += 3) {
            sumB += p[0];
            sumG += p[1];
            sumR += p[2];
        }
    }
    // Example: two pixels with red 10 and 11 give 21 / 2 = 10, since the means truncate.
    const std::uint64_t count = static_cast<std::uint64_t>(W) * static_cast<std::uint64_t>(H);
    return RGB(static_cast<std::uint8_t>(sumR / count), static_cast<std::uint8_t>(sumG / count),
               static_cast<std::uint8_t>(sumB / count));
}

TVideoScan ScanActiveVideoArea(const TReducedImage& Bmp, const TImageBands& Readable)
{
    const std::int32_t width = Bmp.Width;
    const std::int32_t height = Bmp.Height;
    const TVideoRect whole{0, 0, width, height};
    if (width <= 0 || height <= 0)
        return TVideoScan{true, whole, 0, 0};
    if (Bmp.Pixels.size() < static_cast<std::size_t>(width) * height * 3)
        throw std::out_of_range("image buffer smaller than its size");
    // With full coverage every row is readable; otherwise each scan stops at its band depth,
    // clamped to the image.
    const bool all = Readable.CoverAll(width, height);
    const std::int32_t topRows = all ? height : std::clamp(Readable.Top, 0, height);
    const std::int32_t bottomRows = all ? height : std::clamp(Readable.Bottom, 0, height);

    TVideoScan scan;
    TVideoRect& result = scan.Area;
    result = whole;
    bool topFound = false;
    // Example: with rows 0..9 dark and rows 10..14 bright, the count resets to 0 and reaches 5 at
    // row 14, so Top is 10.
    std::int32_t consecutive = 5; // a bright first row counts at once
    std::int32_t y = 0;
    for (; y < topRows; ++y) {
        if (RowMean(Bmp, y) > DarkRowLimit) {
            if (++consecutive >= 5) {
                // The first row of the bright run, so the top band samples picture only.
                result.Top = std::max(0, y - consecutive + 1);
                topFound = true;
                break;
            }
        } else {
            consecutive = 0;
        }
    }
    // Rows read are counted through the row that ended the scan, or the whole band if no run was
    // found.
    scan.TopDepth = topFound ? y + 1 : topRows;
    bool bottomFound = false;
    consecutive = 0;
    // The scan counts upward from the last row. Example: height 100, rows 90..99 dark and rows
    // 85..89 bright: the count reaches 5 at row 85, so Bottom is 90 and BottomDepth is 15.
    for (y = height - 1; y >= height - bottomRows; --y) {
        if (RowMean(Bmp, y) > DarkRowLimit) {
            if (++consecutive >= 5) {
                result.Bottom = std::min(height - 1, y + consecutive);
                bottomFound = true;
                break;
            }
        } else {
            consecutive = 0;
        }
    }
    scan.BottomDepth = bottomFound ? height - y : bottomRows;
    // A scan that ran out of readable rows before the end of the image has no answer yet.
    scan.Decided = (topFound || topRows == height) && (bottomFound || bottomRows == height);
    if (!topFound)
        result.Top = 0;
    if (!bottomFound)
        result.Bottom = height;
    // Example: at height 90, a band under 30 rows is dropped in favour of the whole image.
    if (height / 3 > result.Bottom - result.Top)
        result = whole;
    return scan;
}

TVideoRect DetectActiveVideoArea(const TReducedImage& Bmp)
{
    // The bands are default-constructed; only the area is kept, not the depths or Decided.
    return ScanActiveVideoArea(Bmp, TImageBands{}).Area;
}

TImageBands NextGrabBands(const TVideoScan& Last)
{
    TImageBands bands;
    // Example: TopDepth 15 asks for 23 top rows; the side bands are as wide as the sampled edge
    // band.
    bands.Top = Last.TopDepth + BarScanMargin;
    bands.Bottom = Last.BottomDepth + BarScanMargin;
    bands.Sides = ScreenEdgeThickness;
    return bands;
}

void SampleScreenEdges(const TReducedImage& Bmp, const TVideoRect& Area, std::int32_t L,
                       std::int32_t T, std::int32_t R, std::int32_t B, std::span<TColor> Out)
{
    if (L < 0 || T < 0 || R < 0 || B < 0)
        throw std::invalid_argument("negative LED count");
    // The counts are summed in 64 bits so that four large counts cannot overflow the comparison.
    const std::int64_t total = std::int64_t(L) + T + R + B;
    if (static_cast<std::int64_t>(Out.size()) < total)
        throw std::out_of_range("LED buffer shorter than the layout");
    const std::int32_t w = Bmp.Width;
    const std::int32_t vT = Area.Top;
    const std::int32_t vB = Area.Bottom;
    const std::int32_t vH = vB - vT;
    std::size_t idx = 0;
    // MulDiv splits vH with shared boundaries, so neighbouring LEDs neither overlap nor leave
    // gaps. The left side runs bottom-up: with L 4 and vH 100, i 0 takes rows vT + 75 to vT + 100.
    for (std::int32_t i = 0; i < L; ++i) {
        const std::int32_t top = vT + MulDiv(L - 1 - i, vH, L);
        const std::int32_t bottom = vT + MulDiv(L - i, vH, L);
        Out[idx++] = GetAverageColor(Bmp, 0, top, ScreenEdgeThickness, bottom - top);
    }
    for (std::int32_t i = 0; i < T; ++i) {
        // The top and bottom sides span the full image width, not Area's Left and Right. Example:
        // T 3 and width 100 give columns 0-33, 33-67 and 67-100.
        const std::int32_t left = MulDiv(i, w, T);
        const std::int32_t right = MulDiv(i + 1, w, T);
        Out[idx++] = GetAverageColor(Bmp, left, vT, right - left, ScreenEdgeThickness);
    }
    for (std::int32_t i = 0; i < R; ++i) {
        const std::int32_t top = vT + MulDiv(i, vH, R);
        const std::int32_t bottom = vT + MulDiv(i + 1, vH, R);
        Out[idx++] =
            GetAverageColor(Bmp, w - ScreenEdgeThickness, top, ScreenEdgeThickness, bottom - top);
    }
    for (std::int32_t i = 0; i < B; ++i) {
        // The bottom side runs right-to-left and samples the ScreenEdgeThickness rows just above
        // vB.
        const std::int32_t left = MulDiv(B - 1 - i, w, B);
        const std::int32_t right = MulDiv(B - i, w, B);
        Out[idx++] =
            GetAverageColor(Bmp, left, vB - ScreenEdgeThickness, right - left, ScreenEdgeThickness);
    }
}
