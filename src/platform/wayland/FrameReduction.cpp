/*
 * Shrinks a frame of 32-bit pixels onto an image of 3-byte pixels, one rectangle at a time.
 * ReduceFrame checks the frame and the image, then asks BandParts which rectangles of the image
 * Need covers. For each rectangle it either passes the frame to ReduceToImagePart for the mean of
 * the whole block, or uses ReduceSampled for the mean of the 2x2 pixels at the block's middle. The
 * channels keep the frame's byte order, so for poRgbx frames SwapRedBlue then exchanges the first
 * and third byte of each pixel that was written.
 */
#include "platform/wayland/FrameReduction.h"

#include <array>
#include <utility>
#include <vector>

#include "platform/x11/BoxReduction.h"

namespace {

// The two middle source indices of each target block along one axis (equal for a block of one).
std::vector<std::pair<std::int32_t, std::int32_t>> MiddlePairs(std::int32_t Source,
                                                               std::int32_t Target)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs(static_cast<std::size_t>(Target));
    for (std::int32_t i = 0; i < Target; ++i) {
        // Block bounds come from integer division done in 64 bits, so i*Source cannot overflow.
        // For example, with Source 1920 and Target 64, i=0 spans [0,30), its size is 30, and the
        // middle pair is {14,15}.
        const auto first =
            static_cast<std::int32_t>(static_cast<std::int64_t>(i) * Source / Target);
        auto last = static_cast<std::int32_t>(static_cast<std::int64_t>(i + 1) * Source / Target);
        // When Target exceeds Source a block can be empty (Source 2, Target 4: i=0 gives [0,0)).
        // It is widened to one pixel, which then repeats a neighbouring block's pixel.
        if (last <= first)
            last = first + 1;
        const std::int32_t size = last - first;
        if (size == 1)
            pairs[static_cast<std::size_t>(i)] = {first, first};
        else
            pairs[static_cast<std::size_t>(i)] = {first + size / 2 - 1, first + size / 2};
    }
    return pairs;
}

// The fast reduction of the pixels of Part alone.
void ReduceSampled(const TFrameView& Frame, TReducedImage& Image, const TMonitorRect& Part)
{
    // The tables cover the whole image, so rows and cols are indexed by image coordinates with no
    // bounds check; Part must lie within Image.
    const auto cols = MiddlePairs(Frame.Width, Image.Width);
    const auto rows = MiddlePairs(Frame.Height, Image.Height);
    for (std::int32_t y = Part.Top; y < Part.Top + Part.Height; ++y) {
        const auto [ra, rb] = rows[static_cast<std::size_t>(y)];
        const std::uint8_t* a = Frame.Data + static_cast<std::size_t>(ra) * Frame.Stride;
        const std::uint8_t* b = Frame.Data + static_cast<std::size_t>(rb) * Frame.Stride;
        std::uint8_t* out = Image.Row(y) + static_cast<std::size_t>(Part.Left) * 3;
        for (std::int32_t x = Part.Left; x < Part.Left + Part.Width; ++x) {
            const auto [ca, cb] = cols[static_cast<std::size_t>(x)];
            const std::uint8_t* p0 = a + static_cast<std::size_t>(ca) * 4;
            const std::uint8_t* p1 = a + static_cast<std::size_t>(cb) * 4;
            const std::uint8_t* p2 = b + static_cast<std::size_t>(ca) * 4;
            const std::uint8_t* p3 = b + static_cast<std::size_t>(cb) * 4;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>((p0[c] + p1[c] + p2[c] + p3[c] + 2) >> 2);
            out += 3;
        }
    }
}

void SwapRedBlue(TReducedImage& Image, const TMonitorRect& Part)
{
    for (std::int32_t y = Part.Top; y < Part.Top + Part.Height; ++y) {
        std::uint8_t* p = Image.Row(y) + static_cast<std::size_t>(Part.Left) * 3;
        for (std::int32_t x = 0; x < Part.Width; ++x, p += 3)
            std::swap(p[0], p[2]);
    }
}

} // namespace

bool ReduceFrame(const TFrameView& Frame, TReducedImage& Image, TCaptureQuality Quality,
                 const TImageBands& Need)
{
    // Every check runs before Image is touched. The stride check makes every row hold Width
    // four-byte pixels, and the size check keeps the writes through Image.Row inside Pixels.
    if (Frame.Data == nullptr || Frame.Width <= 0 || Frame.Height <= 0 || Image.Width <= 0 ||
        Image.Height <= 0 || Frame.Stride < static_cast<std::size_t>(Frame.Width) * 4 ||
        Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height * 3)
        return false;
    std::array<TMonitorRect, MaxBandParts> parts;
    // BandParts fills at most MaxBandParts rectangles of Image and returns how many it filled;
    // only those pixels get written.
    const std::size_t count = BandParts(Need, Image.Width, Image.Height, parts);
    const TBgrxView source{Frame.Data, Frame.Width, Frame.Height, Frame.Stride};
    for (std::size_t i = 0; i < count; ++i) {
        if (Quality == TCaptureQuality::cqExact)
            ReduceToImagePart(source, Image, parts[i]);
        else
            ReduceSampled(Frame, Image, parts[i]);
        // The swap runs per part, right after that part is written, so each written pixel is
        // swapped exactly once.
        if (Frame.Order == TPixelOrder::poRgbx)
            SwapRedBlue(Image, parts[i]);
    }
    return true;
}
