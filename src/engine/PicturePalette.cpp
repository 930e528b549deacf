/*
 * Turns a decoded picture's border into a four-sided palette. CaptureImageColors gates on the file
 * extension, decodes through the loader and checks that the pixel buffer fits the size before
 * SamplePictureEdges averages strips of each edge band. GetAverageEdgeColor reduces a finished
 * palette to one mean colour.
 */
#include "engine/PicturePalette.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "base/AsciiCase.h"
#include "engine/ColorMath.h"
#include "engine/EdgeSampling.h"

namespace {

// Extension without its dot, lower-cased: "Photo.JPG" gives "jpg"; a name without an extension
// gives an empty string.
std::string LowerExtension(const std::filesystem::path& Path)
{
    std::string ext = Path.extension().string();
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    return ToLowerAscii(ext);
}

} // namespace

TImageEdgeColors SamplePictureEdges(const TPicture& Picture)
{
    TImageEdgeColors out;
    const std::int32_t pw = Picture.Width;
    const std::int32_t ph = Picture.Height;
    const std::int32_t e = PictureEdgeThickness;
    // Strip bounds are MulDiv splits of the height, so neighbouring strips share a border and
    // together cover the whole edge; with ph = 300, i = 0 covers rows 280..300, the bottom one.
    for (std::int32_t i = 0; i < 15; ++i) {
        const std::int32_t top = MulDiv(14 - i, ph, 15);
        const std::int32_t bottom = MulDiv(15 - i, ph, 15);
        out.LeftColors[std::size_t(i)] = GetAverageColor(Picture, 0, top, e, bottom - top);
    }
    // With pw = 600, i = 0 covers columns 0..20, the leftmost.
    for (std::int32_t i = 0; i < 30; ++i) {
        const std::int32_t left = MulDiv(i, pw, 30);
        const std::int32_t right = MulDiv(i + 1, pw, 30);
        out.TopColors[std::size_t(i)] = GetAverageColor(Picture, left, 0, right - left, e);
    }
    // Here i = 0 is the top strip, so the right side runs downward.
    for (std::int32_t i = 0; i < 15; ++i) {
        const std::int32_t top = MulDiv(i, ph, 15);
        const std::int32_t bottom = MulDiv(i + 1, ph, 15);
        out.RightColors[std::size_t(i)] = GetAverageColor(Picture, pw - e, top, e, bottom - top);
    }
    // Here i = 0 is the rightmost strip (580..600 for pw = 600), so the bottom runs right to left
    // and the four sides go round the picture in one direction.
    for (std::int32_t i = 0; i < 30; ++i) {
        const std::int32_t left = MulDiv(29 - i, pw, 30);
        const std::int32_t right = MulDiv(30 - i, pw, 30);
        out.BottomColors[std::size_t(i)] = GetAverageColor(Picture, left, ph - e, right - left, e);
    }
    return out;
}

std::optional<TImageEdgeColors> CaptureImageColors(const std::string& ImagePath,
                                                   IPictureLoader& Loader)
{
    const std::filesystem::path path(ImagePath);
    const std::string ext = LowerExtension(path);
    const auto known = Loader.Extensions();
    // An empty extension is always refused, even if the loader listed an empty one.
    if (ext.empty() || std::find(known.begin(), known.end(), ext) == known.end())
        return std::nullopt;
    std::optional<TPicture> picture;
    try {
        picture = Loader.Load(ImagePath);
    } catch (const std::exception&) {
        return std::nullopt; // a decoder failure is reported like an unreadable file
    }
    if (!picture || picture->Width <= 0 || picture->Height <= 0)
        return std::nullopt;
    // Three bytes per pixel: a 2 x 2 picture needs 12. Unlike a decode failure, a mismatch throws
    // instead of giving nullopt.
    if (picture->Pixels.size() != static_cast<std::size_t>(picture->Width) * picture->Height * 3)
        throw std::invalid_argument("decoded picture does not match its size");
    TImageEdgeColors result = SamplePictureEdges(*picture);
    result.ColorNameCN = path.filename().string();
    return result;
}

TColor GetAverageEdgeColor(const TImageEdgeColors& Edge)
{
    // 64-bit sums cannot overflow for a palette's 90 colours of at most 255 per channel.
    std::uint64_t r = 0, g = 0, b = 0, count = 0;
    auto add = [&](const auto& colours) {
        for (TColor c : colours) {
            CheckColor(c);
            r += GetRValue(c);
            g += GetGValue(c);
            b += GetBValue(c);
            ++count;
        }
    };
    add(Edge.LeftColors);
    add(Edge.TopColors);
    add(Edge.RightColors);
    add(Edge.BottomColors);
    if (count == 0)
        return 0;
    // Integer division truncates: red values 255 and 0 average to 127.
    return RGB(static_cast<std::uint8_t>(r / count), static_cast<std::uint8_t>(g / count),
               static_cast<std::uint8_t>(b / count));
}
