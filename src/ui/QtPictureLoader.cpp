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
    // Transparent areas count as black, as they would on an opaque canvas.
    Image = Image.convertToFormat(QImage::Format_RGB888);
    TPicture Picture;
    Picture.Width = Image.width();
    Picture.Height = Image.height();
    Picture.Pixels.resize(static_cast<std::size_t>(Picture.Width) * Picture.Height * 3);
    for (int y = 0; y < Picture.Height; ++y) {
        const uchar* Src = Image.constScanLine(y);
        std::uint8_t* Dst = Picture.Row(y);
        for (int x = 0; x < Picture.Width; ++x) {
            Dst[3 * x + 0] = Src[3 * x + 2];
            Dst[3 * x + 1] = Src[3 * x + 1];
            Dst[3 * x + 2] = Src[3 * x + 0];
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
