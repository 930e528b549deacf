// The toolkit's picture loader: every offered format it decodes, and transparency.
#include <gtest/gtest.h>

#include <algorithm>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "engine/PicturePalette.h"
#include "settings/ImageEdgeColors.h"
#include "ui/QtPictureLoader.h"

namespace {

// A picture with a distinct colour along each edge and grey inside.
QImage EdgePicture()
{
    QImage Image(120, 80, QImage::Format_RGB32);
    Image.fill(QColor(128, 128, 128));
    QPainter P(&Image);
    P.fillRect(0, 0, 10, 80, QColor(255, 0, 0));     // left
    P.fillRect(0, 0, 120, 10, QColor(0, 255, 0));    // top
    P.fillRect(110, 0, 10, 80, QColor(0, 0, 255));   // right
    P.fillRect(0, 70, 120, 10, QColor(255, 255, 0)); // bottom
    return Image;
}

// A 1 x 1 GIF whose two palette entries are both red (Qt reads GIF but does not write it).
const char EDGE_GIF[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\xff\x00\x00"
                        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";

const char* const EDGE_SVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">)"
    R"(<rect width="120" height="80" fill="#808080"/><rect width="10" height="80" fill="#FF0000"/>)"
    R"(</svg>)";

} // namespace

TEST(QtPictureLoader, ReadsEveryOfferedFormatQtDecodes)
{
    QTemporaryDir Dir;
    TQtPictureLoader Loader;
    const std::vector<std::string> Offered = Loader.Extensions();
    for (const char* Ext :
         {"bmp", "ico", "jpg", "jpeg", "png", "gif", "tif", "tiff", "webp", "svg"}) {
        EXPECT_NE(std::find(Offered.begin(), Offered.end(), Ext), Offered.end()) << Ext;
        const QString Path = Dir.filePath(QStringLiteral("edges.") + QString::fromLatin1(Ext));
        const bool Gif = std::string(Ext) == "gif";
        if (Gif || std::string(Ext) == "svg") {
            QFile F(Path);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            if (Gif)
                F.write(EDGE_GIF, sizeof EDGE_GIF - 1);
            else
                F.write(EDGE_SVG);
        } else {
            ASSERT_TRUE(EdgePicture().save(Path)) << Ext;
        }
        const auto Picture = Loader.Load(Path.toStdString());
        ASSERT_TRUE(Picture) << Ext;
        EXPECT_EQ(Picture->Width, Gif ? 1 : 120) << Ext;
        EXPECT_EQ(Picture->Height, Gif ? 1 : 80) << Ext;
        // Left edge, middle row: red (bytes blue, green, red), allowing for lossy formats.
        const std::uint8_t* Px = Picture->Row(Gif ? 0 : 40);
        EXPECT_LT(Px[0], 40) << Ext;
        EXPECT_GT(Px[2], 215) << Ext;
    }
    // Formats of the dialog that no plugin reads are not offered.
    for (const char* Ext : {"emf", "wmf"})
        EXPECT_EQ(std::find(Offered.begin(), Offered.end(), Ext), Offered.end()) << Ext;
}

TEST(QtPictureLoader, TransparentPixelsCountAsBlackNotAsTheirHiddenColour)
{
    // A blue picture inside a 3-pixel margin of fully transparent red, saved as a real PNG.
    QImage Image(120, 80, QImage::Format_ARGB32);
    Image.fill(qRgba(255, 0, 0, 0));
    for (int y = 3; y < 77; ++y)
        for (int x = 3; x < 117; ++x)
            Image.setPixel(x, y, qRgba(0, 0, 255, 255));
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("framed.png"));
    ASSERT_TRUE(Image.save(Path));
    // The file really keeps red behind the transparency.
    ASSERT_EQ(QImage(Path).convertToFormat(QImage::Format_ARGB32).pixel(0, 0), qRgba(255, 0, 0, 0));

    TQtPictureLoader Loader;
    const auto Scheme = CaptureImageColors(Path.toStdString(), Loader);
    ASSERT_TRUE(Scheme);
    // No colour of the palette has any red; a 5-pixel band away from the corners holds 3
    // transparent rows and 2 blue ones: 2/5 of blue.
    for (const auto* Side : {Scheme->LeftColors.data(), Scheme->TopColors.data(),
                             Scheme->RightColors.data(), Scheme->BottomColors.data()}) {
        const std::size_t N =
            Side == Scheme->TopColors.data() || Side == Scheme->BottomColors.data() ? 30 : 15;
        for (std::size_t i = 0; i < N; ++i)
            EXPECT_EQ(GetRValue(Side[i]), 0) << i;
    }
    EXPECT_EQ(Scheme->TopColors[10], RGB(0, 0, 102)); // 2 * 255 div 5
    EXPECT_EQ(Scheme->LeftColors[7], RGB(0, 0, 102));

    // Half transparency darkens: white at alpha 128 reads as grey 128.
    QImage Half(8, 8, QImage::Format_ARGB32);
    Half.fill(qRgba(255, 255, 255, 128));
    const QString HalfPath = Dir.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(Half.save(HalfPath));
    const auto Picture = Loader.Load(HalfPath.toStdString());
    ASSERT_TRUE(Picture);
    EXPECT_EQ(Picture->Pixels[0], 128);
    EXPECT_EQ(Picture->Pixels[2], 128);
}
