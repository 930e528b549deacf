/*
 * Builds the reference pictures for the wayland tests and the strip colours they should give.
 * SidesPicture paints a letterboxed frame with coloured edge bands and SavePng writes it out for a
 * desktop to show. StripFor reduces a picture by four itself and runs that through TAmbientLight
 * via TImageGrabber, so tests compare real grabs against the same engine path.
 */
#include "platform/wayland/TestPictures.h"

#include <QImage>

#include "engine/AmbientLight.h"
#include "settings/AmbientConfig.h"

namespace {

// Hands out a fixed image: the reference for what a grab of a picture must give.
class TImageGrabber final : public IScreenGrabber {
public:
    explicit TImageGrabber(TReducedImage Image) : FImage(std::move(Image)) {}
    bool Grab(const TMonitorRect&, TReducedImage& Image, const TImageBands&) override
    {
        Image = FImage;
        return true;
    }
    bool Available() const override { return true; }
    TGrabState State() const override { return TGrabState::gsReady; }
    std::vector<TMonitorRect> Monitors() const override { return {}; }
    void Retry() override {}

private:
    TReducedImage FImage;
};

} // namespace

// Packs the first byte low, the second above it and the third on top: RED {200, 20, 20} gives
// 0x1414C8.
TColor ColorOf(TRgb C)
{
    return static_cast<TColor>(C[0] | C[1] << 8 | C[2] << 16);
}

TTestPicture SidesPicture(int W, int H, int Top, int Bottom)
{
    return TTestPicture::Make(W, H, [=](int x, int y) {
        // The top and bottom bands are tested before the sides, so the 16x16 corners come out
        // green or yellow, never red or blue.
        if (y < Top || y >= Bottom)
            return BLACK;
        if (y < Top + 16)
            return GREEN;
        if (y >= Bottom - 16)
            return YELLOW;
        if (x < 16)
            return RED;
        if (x >= W - 16)
            return BLUE;
        return GREY;
    });
}

std::vector<TColor> StripFor(const TTestPicture& Picture)
{
    TReducedImage image;
    image.Width = Picture.Width / 4;
    image.Height = Picture.Height / 4;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            // Samples pixel (4x+1, 4y+1) of each 4x4 block and stores its bytes third first; a
            // 640x480 picture gives a 160x120 image.
            const TRgb& c =
                Picture.Rgb[static_cast<std::size_t>(4 * y + 1) * Picture.Width + 4 * x + 1];
            image.Pixels.insert(image.Pixels.end(), {c[2], c[1], c[0]});
        }
    const TAmbientConfig config;
    TAmbientLight amb(3, 4, 3, 4, config);
    TImageGrabber grabber(image);
    const std::vector<TMonitorRect> monitors = {{0, 0, Picture.Width, Picture.Height}};
    amb.CaptureScreenColors(0, monitors, grabber);
    return amb.Colors();
}

bool SavePng(const TTestPicture& Picture, const std::string& Path)
{
    QImage image(Picture.Width, Picture.Height, QImage::Format_RGB32);
    for (int y = 0; y < Picture.Height; ++y)
        for (int x = 0; x < Picture.Width; ++x) {
            const TRgb& c = Picture.Rgb[static_cast<std::size_t>(y) * Picture.Width + x];
            image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    return image.save(QString::fromStdString(Path), "PNG");
}
