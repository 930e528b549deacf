/*
 * Turns 32-bit BGRX frames into the packed 3-byte pixels of a TReducedImage. When the target is
 * exactly a quarter of the source each way, each target pixel is the rounded mean of a 4x4 block,
 * computed one row of blocks at a time. An SSE2 row reducer does this when the build targets SSE2,
 * and otherwise a portable one that packs 16-bit sums into 64-bit words. Other sizes use an area
 * average over the source span each target pixel covers. CopyBgrx keeps full size and drops the
 * fourth byte. Every entry point checks its views first and throws std::invalid_argument on bad
 * sizes.
 */
#include "platform/x11/BoxReduction.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void CheckViews(const TBgrxView& Source, const TReducedImage& Image)
{
    // The stride must hold at least Width four-byte pixels, and the target buffer must hold
    // exactly three bytes per pixel.
    if (Source.Data == nullptr || Source.Width <= 0 || Source.Height <= 0 ||
        Source.Stride < static_cast<std::size_t>(Source.Width) * 4)
        throw std::invalid_argument("screen image: bad source view");
    if (Image.Width <= 0 || Image.Height <= 0 ||
        Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height * 3)
        throw std::invalid_argument("screen image: target not sized");
}

void CheckPart(const TReducedImage& Image, const TMonitorRect& Part)
{
    // Written as differences so that Left plus Width cannot overflow. For example, Image.Width 100
    // with Part.Left 90 allows a Width of up to 10.
    if (Part.Left < 0 || Part.Top < 0 || Part.Width < 0 || Part.Height < 0 ||
        Part.Width > Image.Width - Part.Left || Part.Height > Image.Height - Part.Top)
        throw std::invalid_argument("screen image: part outside the target");
}

void CheckQuarter(const TBgrxView& Source, const TReducedImage& Image)
{
    CheckViews(Source, Image);
    // Integer division drops leftovers: a 1922x1081 source needs a 480x270 target, and its last 2
    // columns and last row are ignored.
    if (Image.Width != Source.Width / 4 || Image.Height != Source.Height / 4)
        throw std::invalid_argument("screen image: target is not a quarter of the source");
}

std::uint64_t Load64(const std::uint8_t* p) noexcept
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rounded mean of a 16-pixel sum.
std::uint8_t Mean16(std::uint64_t Sum) noexcept
{
    // Adding 8 before dividing by 16 rounds to nearest. For example, a sum of 24 (an exact mean of
    // 1.5) gives (24+8)>>4 = 2.
    return static_cast<std::uint8_t>((Sum + 8) >> 4);
}

// One 4x4 block at byte offset Off of the four rows, summed in 16-bit lanes of two words:
// the even bytes of every pixel pair in one, the odd bytes in the other.
void Block4Portable(const std::uint8_t* const Rows[4], std::size_t Off, std::uint8_t* Dst) noexcept
{
    // Keeps every other byte, so each byte lands in its own 16-bit lane. Each lane adds 2 bytes
    // per row over 4 rows, at most 8 x 255 = 2040, so the lanes never carry into each other.
    constexpr std::uint64_t M = 0x00FF00FF00FF00FFull;
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    for (int r = 0; r < 4; ++r) {
        const std::uint64_t v0 = Load64(Rows[r] + Off);
        const std::uint64_t v1 = Load64(Rows[r] + Off + 8);
        even += (v0 & M) + (v1 & M);
        odd += ((v0 >> 8) & M) + ((v1 >> 8) & M);
    }
    auto lane = [](std::uint64_t s, int k) { return (s >> (16 * k)) & 0xFFFFu; };
    // On little-endian, lane 0 of even sums B of pixels 0 and 2 over four rows and lane 2 sums B
    // of pixels 1 and 3, so the two lanes together cover all 16 pixels. On big-endian the same
    // bytes land in mirrored lanes.
    if constexpr (std::endian::native == std::endian::little) {
        // even: B0 R0 B1 R1, odd: G0 X0 G1 X1 (lanes from the low end)
        Dst[0] = Mean16(lane(even, 0) + lane(even, 2));
        Dst[1] = Mean16(lane(odd, 0) + lane(odd, 2));
        Dst[2] = Mean16(lane(even, 1) + lane(even, 3));
    } else {
        // even: X1 G1 X0 G0, odd: R1 B1 R0 B0
        Dst[0] = Mean16(lane(odd, 1) + lane(odd, 3));
        Dst[1] = Mean16(lane(even, 1) + lane(even, 3));
        Dst[2] = Mean16(lane(odd, 0) + lane(odd, 2));
    }
}

#if defined(__SSE2__)
// Channel sums (B, G, R, X as 16-bit lanes in the low half) of the 4x4 block at Off.
__m128i Block4Sums(const std::uint8_t* const Rows[4], std::size_t Off) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = zero;
    __m128i hi = zero;
    for (int r = 0; r < 4; ++r) {
        // Unpacking against zero widens the four pixels to 16-bit lanes: lo receives pixels 0 and
        // 1, and hi receives pixels 2 and 3.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[r] + Off));
        lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
        hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
    }
    const __m128i s = _mm_add_epi16(lo, hi); // pixels 0+2 and 1+3
    // Shifting by 8 bytes lines up pixel 1's sums under pixel 0's, so the low four lanes end up as
    // the B, G, R and X totals of all 16 pixels. The largest total, 16 x 255 = 4080, fits in a
    // lane.
    return _mm_add_epi16(s, _mm_srli_si128(s, 8));
}

void ReduceRowSse2(const std::uint8_t* const Rows[4], std::int32_t W, std::uint8_t* Dst) noexcept
{
    const __m128i round = _mm_set1_epi16(8);
    std::int32_t x = 0;
    // Handles two blocks per step: their sums share one register, are rounded, divided by 16 and
    // packed to bytes, and only B, G and R of each block are stored.
    for (; x + 2 <= W; x += 2) {
        const std::size_t off = static_cast<std::size_t>(x) * 16;
        __m128i s = _mm_unpacklo_epi64(Block4Sums(Rows, off), Block4Sums(Rows, off + 16));
        s = _mm_srli_epi16(_mm_add_epi16(s, round), 4);
        const __m128i bytes = _mm_packus_epi16(s, s); // B0 G0 R0 X0 B1 G1 R1 X1 ...
        alignas(16) std::uint8_t px[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(px), bytes);
        std::uint8_t* d = Dst + static_cast<std::size_t>(x) * 3;
        d[0] = px[0];
        d[1] = px[1];
        d[2] = px[2];
        d[3] = px[4];
        d[4] = px[5];
        d[5] = px[6];
    }
    // An odd block count leaves one last block for the portable path.
    if (x < W)
        Block4Portable(Rows, static_cast<std::size_t>(x) * 16,
                       Dst + static_cast<std::size_t>(x) * 3);
}
#endif

} // namespace

namespace {

using TRowReducer = void (*)(const std::uint8_t* const Rows[4], std::int32_t W, std::uint8_t* Dst);

void ReduceRowPortable(const std::uint8_t* const Rows[4], std::int32_t W,
                       std::uint8_t* Dst) noexcept
{
    for (std::int32_t x = 0; x < W; ++x)
        Block4Portable(Rows, static_cast<std::size_t>(x) * 16,
                       Dst + static_cast<std::size_t>(x) * 3);
}

#if defined(__SSE2__)
// The row reducer is chosen at compile time, so ReduceBox4 and the part variants need no runtime
// dispatch.
constexpr TRowReducer FastRowReducer = &ReduceRowSse2;
#else
constexpr TRowReducer FastRowReducer = &ReduceRowPortable;
#endif

// The Width div 4 by Height div 4 blocks of Source into Image from (Left, Top) on; sizes already
// checked.
void ReduceRows(const TBgrxView& Source, TReducedImage& Image, std::int32_t Left, std::int32_t Top,
                TRowReducer Reducer)
{
    const std::int32_t blockRows = Source.Height / 4;
    const std::int32_t blockCols = Source.Width / 4;
    for (std::int32_t y = 0; y < blockRows; ++y) {
        // Block row y starts 4*y source rows down. The reducer writes blockCols pixels into target
        // row Top+y, starting at column Left.
        const std::uint8_t* top = Source.Data + static_cast<std::size_t>(y) * 4 * Source.Stride;
        const std::uint8_t* const rows[4] = {top, top + Source.Stride, top + 2 * Source.Stride,
                                             top + 3 * Source.Stride};
        Reducer(rows, blockCols, Image.Row(Top + y) + static_cast<std::size_t>(Left) * 3);
    }
}

} // namespace

void ReduceBox4Portable(const TBgrxView& Source, TReducedImage& Image)
{
    CheckQuarter(Source, Image);
    ReduceRows(Source, Image, 0, 0, &ReduceRowPortable);
}

void ReduceBox4(const TBgrxView& Source, TReducedImage& Image)
{
    CheckQuarter(Source, Image);
    ReduceRows(Source, Image, 0, 0, FastRowReducer);
}

void ReduceBox4At(const TBgrxView& Source, TReducedImage& Image, std::int32_t Left,
                  std::int32_t Top)
{
    CheckViews(Source, Image);
    // Written as differences, like CheckPart, so that Left plus the block count cannot overflow.
    if (Left < 0 || Top < 0 || Source.Width / 4 > Image.Width - Left ||
        Source.Height / 4 > Image.Height - Top)
        throw std::invalid_argument("screen image: blocks do not fit the target");
    ReduceRows(Source, Image, Left, Top, FastRowReducer);
}

void StretchBox(const TBgrxView& Source, TReducedImage& Image)
{
    StretchBoxPart(Source, Image, TMonitorRect{0, 0, Image.Width, Image.Height});
}

void StretchBoxPart(const TBgrxView& Source, TReducedImage& Image, const TMonitorRect& Part)
{
    CheckViews(Source, Image);
    CheckPart(Image, Part);
    const std::int64_t sw = Source.Width;
    const std::int64_t sh = Source.Height;
    for (std::int32_t y = Part.Top; y < Part.Top + Part.Height; ++y) {
        // y0 to y1 is the span of source rows that target row y covers, always at least one row.
        // For example, height 10 into 4 rows gives row 1 the span 2 to 5; height 2 into 4 gives
        // row 1 the span 0 to 1 through max.
        const std::int64_t y0 = y * sh / Image.Height;
        const std::int64_t y1 = std::max(y0 + 1, (y + 1) * sh / Image.Height);
        std::uint8_t* dst = Image.Row(y);
        for (std::int32_t x = Part.Left; x < Part.Left + Part.Width; ++x) {
            const std::int64_t x0 = x * sw / Image.Width;
            const std::int64_t x1 = std::max(x0 + 1, (x + 1) * sw / Image.Width);
            std::uint64_t b = 0;
            std::uint64_t g = 0;
            std::uint64_t r = 0;
            for (std::int64_t sy = y0; sy < y1; ++sy) {
                const std::uint8_t* p = Source.Data + sy * Source.Stride + x0 * 4;
                for (std::int64_t sx = x0; sx < x1; ++sx, p += 4) {
                    b += p[0];
                    g += p[1];
                    r += p[2];
                }
            }
            // n is the number of pixels in the span, and adding n/2 before dividing rounds to
            // nearest.
            const std::uint64_t n = static_cast<std::uint64_t>((x1 - x0) * (y1 - y0));
            dst[x * 3 + 0] = static_cast<std::uint8_t>((b + n / 2) / n);
            dst[x * 3 + 1] = static_cast<std::uint8_t>((g + n / 2) / n);
            dst[x * 3 + 2] = static_cast<std::uint8_t>((r + n / 2) / n);
        }
    }
}

void ReduceToImage(const TBgrxView& Source, TReducedImage& Image)
{
    // An exact quarter takes the block path, and any other size takes the area average.
    if (Image.Width == Source.Width / 4 && Image.Height == Source.Height / 4)
        ReduceBox4(Source, Image);
    else
        StretchBox(Source, Image);
}

void ReduceToImagePart(const TBgrxView& Source, TReducedImage& Image, const TMonitorRect& Part)
{
    CheckViews(Source, Image);
    CheckPart(Image, Part);
    if (Image.Width != Source.Width / 4 || Image.Height != Source.Height / 4) {
        StretchBoxPart(Source, Image, Part);
        return;
    }
    // Offsets the view to Part's first block, Part.Top*4 source rows down and Part.Left*16 bytes
    // (four pixels) across, and sizes it to Part's blocks, so ReduceRows touches only that part.
    const TBgrxView blocks{Source.Data + static_cast<std::size_t>(Part.Top) * 4 * Source.Stride +
                               static_cast<std::size_t>(Part.Left) * 16,
                           Part.Width * 4, Part.Height * 4, Source.Stride};
    ReduceRows(blocks, Image, Part.Left, Part.Top, FastRowReducer);
}

void CopyBgrx(const TBgrxView& Source, TReducedImage& Image)
{
    CheckViews(Source, Image);
    if (Image.Width != Source.Width || Image.Height != Source.Height)
        throw std::invalid_argument("screen image: copy target of another size");
    CopyBgrxAt(Source, Image, 0, 0);
}

void CopyBgrxAt(const TBgrxView& Source, TReducedImage& Image, std::int32_t Left, std::int32_t Top)
{
    CheckViews(Source, Image);
    // Bounds are written as differences to avoid overflow, as in CheckPart.
    if (Left < 0 || Top < 0 || Left > Image.Width - Source.Width ||
        Top > Image.Height - Source.Height)
        throw std::invalid_argument("screen image: copy outside the target");
    for (std::int32_t y = 0; y < Source.Height; ++y) {
        const std::uint8_t* src = Source.Data + static_cast<std::size_t>(y) * Source.Stride;
        std::uint8_t* dst = Image.Row(Top + y) + static_cast<std::size_t>(Left) * 3;
        std::int32_t x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // Four pixels at a time: two words of two BGRX pixels each become 12 bytes.
            constexpr std::uint64_t Low = 0x0000000000FFFFFFull;
            constexpr std::uint64_t High = 0x0000FFFFFF000000ull;
            for (; x + 4 <= Source.Width; x += 4, src += 16, dst += 12) {
                const std::uint64_t a = Load64(src);
                const std::uint64_t b = Load64(src + 8);
                // a holds pixel 0 in bytes 0 to 3 and pixel 1 in bytes 4 to 7. Low keeps B, G and
                // R of pixel 0, and shifting right by 8 moves pixel 1's three bytes to bytes 3 to
                // 5, giving six packed bytes.
                const std::uint64_t a6 = (a & Low) | ((a >> 8) & High);
                const std::uint64_t b6 = (b & Low) | ((b >> 8) & High);
                // first takes a's six bytes plus the first two of b's, and rest takes b's
                // remaining four, making 12 bytes in all.
                const std::uint64_t first = a6 | (b6 << 48);
                const auto rest = static_cast<std::uint32_t>(b6 >> 16);
                std::memcpy(dst, &first, sizeof first);
                std::memcpy(dst + 8, &rest, sizeof rest);
            }
        }
        // Copies the tail one pixel at a time, and on big-endian every pixel.
        for (; x < Source.Width; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
}
