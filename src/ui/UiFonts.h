#pragma once

#include <QFont>
#include <QStringList>

// Font families of the window, the designed face first, then CJK-capable faces ordered for
// the current language (simplified, traditional or Japanese glyph forms first).
QStringList UiFontFamilies();

// The window's font at a pixel size (the base font is 19 px).
QFont UiFont(int PixelSize, bool Bold = false);

// The title face (a CJK face first) at a pixel size.
QFont TitleFont(int PixelSize, bool Bold = true);
