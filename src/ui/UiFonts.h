#pragma once

#include <QFont>
#include <QStringList>

class QWidget;

// Font families of the window: the desktop's UI face first, then CJK-capable faces ordered for
// the current language (simplified, traditional or Japanese glyph forms first).
QStringList UiFontFamilies();

// The window's font at a pixel size (the base font is 19 px).
QFont UiFont(int PixelSize, bool Bold = false);

// The title face at a pixel size (bold by default).
QFont TitleFont(int PixelSize, bool Bold = true);

// Gives Root and every part below it with a font of its own the families of the current
// language, keeping sizes and weights (after a change of language).
void ApplyUiFamilies(QWidget& Root);
