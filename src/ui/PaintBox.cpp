/*
 * An opaque widget that hands every paint event to its handler, or fills itself with the window
 * colour when it has none.
 */
#include "ui/PaintBox.h"

#include <QPainter>

#include "ui/QtColor.h"
#include "ui/UiColors.h"

TPaintBox::TPaintBox(QWidget* Parent) : QWidget(Parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FOnPaint)
        FOnPaint(painter, rect());
    else
        painter.fillRect(rect(), ToQColor(WINDOW_COLOR));
}
