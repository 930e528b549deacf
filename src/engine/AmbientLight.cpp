/*
 * Implements the strip model's layout, frame buffer and frame output, plus the linear resampling
 * of edge colours. Producers write FColors in clockwise order. GetColors copies it, applies
 * saturation and brightness, and reorders it for counter-clockwise wiring. SetLayout validates and
 * resizes the buffer, and EnsureLength brings it back to the layout's size before a producer
 * writes. Screen capture keeps a reduced image and the bands to grab between calls, falling back
 * to a full grab when the bar scan cannot decide.
 */
#include "engine/AmbientLight.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/ColorMath.h"
#include "engine/EdgeSampling.h"

namespace {

// Writes Src resampled onto Out.size() colours.
void InterpolateInto(std::span<const TColor> Src, std::span<TColor> Out)
{
    // Blacking out first means an empty Src leaves the LEDs black.
    std::fill(Out.begin(), Out.end(), TColor{0});
    const std::size_t srcCount = Src.size();
    const std::size_t target = Out.size();
    if (srcCount == 0 || target == 0)
        return;
    if (srcCount == 1 || target == 1) {
        // A single LED takes the first colour of its side: there is no span to sample.
        std::fill(Out.begin(), Out.end(), Src[0]);
        return;
    }
    for (std::size_t i = 0; i < target; ++i) {
        // Example: Src of 3 onto 4 LEDs. At i=1, pos is 1/3 and index 0.667, so i1=0, i2=1 and
        // t=0.667.
        const float pos = static_cast<float>(static_cast<double>(i) / double(target - 1));
        const float index = static_cast<float>(srcCount - 1) * pos;
        const std::size_t i1 = static_cast<std::size_t>(std::floor(index));
        // Both indices are clamped to the last colour, so float rounding never reads past Src.
        const std::size_t i2 = std::min(static_cast<std::size_t>(std::ceil(index)), srcCount - 1);
        const float t = index - std::trunc(index);
        Out[i] = InterpolateColor(Src[std::min(i1, srcCount - 1)], Src[i2], t);
    }
}

} // namespace

std::vector<TColor> InterpolateArray(std::span<const TColor> Src, std::int32_t TargetCount)
{
    // A negative count would otherwise become a huge size_t in the vector's size.
    if (TargetCount < 0)
        throw std::invalid_argument("negative target count");
    std::vector<TColor> out(static_cast<std::size_t>(TargetCount), 0);
    InterpolateInto(Src, out);
    return out;
}

float StretchLevel(float x)
{
    // The stretch starts abruptly at 0.4: 0.39 stays 0.39, while 0.4 becomes 0.52.
    return x < 0.4f ? x : x * 1.3f;
}

TAmbientLight::TAmbientLight(std::int32_t LeftCount, std::int32_t TopCount, std::int32_t RightCount,
                             std::int32_t BottomCount, const TAmbientConfig& Config)
    : FConfig(Config), FRandom(MakeDefaultRandom()), FClock(LocalOleNow)
{
    // The counts start at zero and the buffer empty, which is already right for 0,0,0,0.
    SetLayout(LeftCount, TopCount, RightCount, BottomCount);
}

void TAmbientLight::CheckLayout(std::int32_t LeftCount, std::int32_t TopCount,
                                std::int32_t RightCount, std::int32_t BottomCount) const
{
    if (LeftCount < 0 || TopCount < 0 || RightCount < 0 || BottomCount < 0)
        throw std::invalid_argument("LED counts must not be negative");
    const std::int64_t sum = std::int64_t(LeftCount) + TopCount + RightCount + BottomCount;
    if (sum > std::numeric_limits<std::int32_t>::max())
        throw std::overflow_error("LED total exceeds 32 bits");
}

void TAmbientLight::InitColors()
{
    FColors.assign(static_cast<std::size_t>(TotalLEDCount()), 0);
}

void TAmbientLight::Clear()
{
    std::fill(FColors.begin(), FColors.end(), TColor{0});
}

void TAmbientLight::SetColorAll(TColor Color)
{
    std::fill(FColors.begin(), FColors.end(), Color);
}

void TAmbientLight::SetLayout(std::int32_t LeftCount, std::int32_t TopCount,
                              std::int32_t RightCount, std::int32_t BottomCount)
{
    // Identical counts return before validation and keep the buffer's colours. For 0,0,0,0 this
    // also leaves the empty buffer from construction.
    if (LeftCount == FLeftCount && TopCount == FTopCount && RightCount == FRightCount &&
        BottomCount == FBottomCount)
        return;
    // Validating before any assignment means a throw leaves the old layout and buffer intact.
    CheckLayout(LeftCount, TopCount, RightCount, BottomCount);
    FTopCount = TopCount;
    FBottomCount = BottomCount;
    FLeftCount = LeftCount;
    FRightCount = RightCount;
    InitColors();
}

std::int32_t TAmbientLight::TotalLEDCount() const
{
    const std::int64_t sum = std::int64_t(FTopCount) + FBottomCount + FLeftCount + FRightCount;
    if (sum > std::numeric_limits<std::int32_t>::max())
        throw std::overflow_error("LED total exceeds 32 bits");
    return static_cast<std::int32_t>(sum);
}

void TAmbientLight::EnsureLength()
{
    const auto n = static_cast<std::size_t>(TotalLEDCount());
    // resize keeps the existing entries and blacks only the added ones.
    if (FColors.size() != n)
        FColors.resize(n, 0);
}

std::vector<TColor> TAmbientLight::GetColors() const
{
    std::vector<TColor> corrected = FColors;
    ApplyColorCorrection(corrected);
    // Clockwise wiring skips ApplyDirection's extra copy.
    if (FConfig.Direction == TStripDirection::sdClockwise)
        return corrected;
    return ApplyDirection(corrected);
}

void TAmbientLight::ApplyColorCorrection(std::span<TColor> Colors) const
{
    const double brightness = FConfig.Brightness;
    // Both factors within 0.01 of 1 leave the colours as they are. Past that gate, each factor is
    // applied unless it is exactly 1.
    if (std::abs(FSaturation - 1.0) < 0.01 && std::abs(brightness - 1.0) < 0.01)
        return;
    const bool saturate = FSaturation != 1.0;
    const bool brighten = brightness != 1.0;
    // Frames often hold runs of one colour (solid colours, breathing, flashes): the last
    // conversion is reused for an equal input.
    bool cached = false;
    TColor lastIn = 0, lastOut = 0;
    for (TColor& c : Colors) {
        // Only the previous input is cached, so just consecutive runs benefit: 60 equal LEDs cost
        // one conversion.
        if (cached && c == lastIn) {
            c = lastOut;
            continue;
        }
        lastIn = c;
        if (saturate)
            c = AdjustSaturation(c, FSaturation);
        if (brighten)
            c = AdjustBrightness(c, brightness);
        lastOut = c;
        cached = true;
    }
}

std::vector<TColor> TAmbientLight::ApplyDirection(std::span<const TColor> SourceColors) const
{
    if (FConfig.Direction == TStripDirection::sdClockwise)
        return {SourceColors.begin(), SourceColors.end()};
    const std::size_t total = static_cast<std::size_t>(TotalLEDCount());
    if (total == 0)
        return {};
    // A buffer of the wrong length is passed through unchanged rather than indexed out of range.
    if (SourceColors.size() != total)
        return {SourceColors.begin(), SourceColors.end()};
    std::vector<TColor> out;
    out.reserve(total);
    auto appendReversed = [&](std::size_t offset, std::int32_t count) {
        for (std::size_t k = static_cast<std::size_t>(count); k > 0; --k)
            out.push_back(SourceColors[offset + k - 1]);
    };
    const std::size_t left = 0;
    const std::size_t top = left + static_cast<std::size_t>(FLeftCount);
    const std::size_t right = top + static_cast<std::size_t>(FTopCount);
    const std::size_t bottom = right + static_cast<std::size_t>(FRightCount);
    // Example with L=2, T=3, R=2, B=1 and source indices 0..7: the output is 6,5,4,3,2,1,0,7.
    appendReversed(right, FRightCount);
    appendReversed(top, FTopCount);
    appendReversed(left, FLeftCount);
    appendReversed(bottom, FBottomCount);
    return out;
}

void TAmbientLight::ApplyEdgeColors(const TImageEdgeColors& EdgeColors)
{
    // The subspans below need the buffer to match the counts. Sides fill in buffer order: left,
    // top, right, bottom.
    EnsureLength();
    std::span<TColor> buffer(FColors);
    std::size_t offset = 0;
    auto side = [&](std::span<const TColor> src, std::int32_t count) {
        InterpolateInto(src, buffer.subspan(offset, static_cast<std::size_t>(count)));
        offset += static_cast<std::size_t>(count);
    };
    side(EdgeColors.LeftColors, FLeftCount);
    side(EdgeColors.TopColors, FTopCount);
    side(EdgeColors.RightColors, FRightCount);
    side(EdgeColors.BottomColors, FBottomCount);
}

void TAmbientLight::CaptureScreenColors(std::int32_t MonitorIndex,
                                        std::span<const TMonitorRect> Monitors,
                                        IScreenGrabber& Grabber)
{
    if (MonitorIndex < 0 || static_cast<std::size_t>(MonitorIndex) >= Monitors.size())
        return;
    const TMonitorRect& monitor = Monitors[static_cast<std::size_t>(MonitorIndex)];
    // The image is made once from the first monitor captured and reused later. A 1920x1080 monitor
    // gives 480x270 with 3 bytes per pixel.
    if (!ScrBmp) {
        TReducedImage image;
        image.Width = std::max(monitor.Width, 0) / 4;
        image.Height = std::max(monitor.Height, 0) / 4;
        image.Pixels.assign(static_cast<std::size_t>(image.Width) * image.Height * 3, 0);
        ScrBmp = std::move(image);
    }
    // Only the bands along the edges, as deep as the bars were last time, plus a margin.
    if (!Grabber.Grab(monitor, *ScrBmp, FGrabBands))
        return;
    TVideoScan scan = ScanActiveVideoArea(*ScrBmp, FGrabBands);
    if (!scan.Decided) {
        // The bars reach past the bands: this frame needs the whole picture.
        if (!Grabber.Grab(monitor, *ScrBmp, TImageBands{}))
            return;
        scan = ScanActiveVideoArea(*ScrBmp, TImageBands{});
    }
    // The bands for the next call come from this frame's scan.
    FGrabBands = NextGrabBands(scan);
    const TVideoRect area = scan.Area;
    // The buffer must match the counts before SampleScreenEdges writes into it.
    EnsureLength();
    SampleScreenEdges(*ScrBmp, area, FLeftCount, FTopCount, FRightCount, FBottomCount, FColors);
}
