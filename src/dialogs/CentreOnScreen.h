#pragma once

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

// Moves Window into the middle of the primary screen's free area, as each dialog opens there;
// without a screen it stays where it is.
inline void CentreOnScreen(QWidget& Window)
{
    if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
        QRect Frame(QPoint(0, 0), Window.size());
        Frame.moveCenter(Screen->availableGeometry().center());
        Window.move(Frame.topLeft());
    }
}
