/*
 * Renders every icon path the window uses into a 48 by 48 transparent image, after
 * InitUiResources. Each must have more than 40 pixels with any alpha, so an empty or broken
 * drawing fails, and each must also load as a 24 by 24 pixmap.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/Icons.h"

namespace {

std::vector<const char*> AllIcons()
{
    std::vector<const char*> all{ICON_PROGRAM,   ICON_DEVICE_ONLINE, ICON_DEVICE_OFFLINE,
                                 ICON_INDICATOR, ICON_BIND_DEVICE,   ICON_LANGUAGE,
                                 ICON_HELP,      ICON_SETTINGS,      ICON_LIGHT_OFF,
                                 ICON_BACK,      ICON_FORWARD,       ICON_OPEN_IMAGE};
    // The three lists are appended after the twelve named icons, so each section, music-mode and
    // effect icon is checked too.
    all.insert(all.end(), SECTION_ICONS.begin(), SECTION_ICONS.end());
    all.insert(all.end(), MUSIC_MODE_ICONS.begin(), MUSIC_MODE_ICONS.end());
    all.insert(all.end(), EFFECT_ICONS.begin(), EFFECT_ICONS.end());
    return all;
}

} // namespace

TEST(Icons, EveryWindowIconIsInTheResourcesAndDrawsSomething)
{
    InitUiResources();
    for (const char* path : AllIcons()) {
        SCOPED_TRACE(path);
        QSvgRenderer renderer{QString::fromLatin1(path)};
        ASSERT_TRUE(renderer.isValid());

        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 40);
        EXPECT_FALSE(LoadIcon(path).pixmap(24, 24).isNull());
    }
}
