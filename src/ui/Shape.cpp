/*
 * Paints a one-pixel dotted frame in FPenColor along the widget's edge and lets mouse events pass
 * through to the widgets beneath. The frame rectangle is shrunk by one pixel on the right and
 * bottom, so the line stays inside the widget.
 */
#include "ui/Shape.h"

#include <QPainter>

#include "ui/QtColor.h"

TShape::TShape(QWidget* Parent) : QWidget(Parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::SetPenColor(TColor Color)
{
    FPenColor = Color;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.setPen(QPen(ToQColor(FPenColor), 1, Qt::DotLine));
    Painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
