#include "ui/QtPictureLoader.h"

#include <array>
#include <cstring>
#include <string_view>

#include <QImage>
#include <QImageReader>

namespace {

// What the open dialog offers, in its order; only those a plugin can read are kept.
constexpr std::array<std::string_view, 13> OFFERED_EXTENSIONS{
    "wbmp", "webp", "svg", "gif", "jpg", "jpeg", "png", "bmp", "ico", "emf", "wmf", "tif", "tiff"};

} // namespace

std::optional<TPicture> TQtPictureLoader::Load(const std::string& Path)
{
    QImageReader Reader(QString::fromStdString(Path));
    Reader.setAutoTransform(true);
    QImage Image = Reader.read();
    if (Image.isNull() || Image.width() <= 0 || Image.height() <= 0)
        return std::nullopt;
    // The picture is laid over black: a premultiplied pixel holds its colour times its
    // opacity, which is exactly that composite, so transparent areas count as black (their
    // hidden colours never reach the palette) and half-transparent ones as darkened.
    Image = Image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    TPicture Picture;
    Picture.Width = Image.width();
    Picture.Height = Image.height();
    Picture.Pixels.resize(static_cast<std::size_t>(Picture.Width) * Picture.Height * 3);
    for (int y = 0; y < Picture.Height; ++y) {
        const uchar* Src = Image.constScanLine(y);
        std::uint8_t* Dst = Picture.Row(y);
        for (int x = 0; x < Picture.Width; ++x) {
            Dst[3 * x + 0] = Src[4 * x + 2];
            Dst[3 * x + 1] = Src[4 * x + 1];
            Dst[3 * x + 2] = Src[4 * x + 0];
        }
    }
    return Picture;
}

std::vector<std::string> TQtPictureLoader::Extensions() const
{
    const QList<QByteArray> Supported = QImageReader::supportedImageFormats();
    std::vector<std::string> Result;
    for (std::string_view Ext : OFFERED_EXTENSIONS) {
        const QByteArray Name(Ext.data(), static_cast<qsizetype>(Ext.size()));
        if (Supported.contains(Name))
            Result.emplace_back(Ext);
    }
    return Result;
}
