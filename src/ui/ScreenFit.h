#pragma once

#include <QRect>

class QWidget;

// Where a window frame may go inside a screen's free area: moved as little as possible, and
// cut to the area's size (at its top left) where it is larger.
QRect FitFrameInto(const QRect& Frame, const QRect& Available);

// Keeps a fixed-size top-level window inside its screen's free area: moves it in, and where
// even that cannot fit, shrinks the window to the area and lets its contents scroll (the
// controls keep their designed places and sizes). Call it whenever the window is shown; it
// fits the window again by itself once the window manager has given it a frame.
void KeepInsideScreen(QWidget& Window);
