/*
 * Creates labels and styled buttons at fixed geometry as children of Parent, which owns them
 * through Qt's parent chain, and sets a widget's palette to the dark window colours.
 */
#include "ui/ControlFactory.h"

#include <QLabel>

#include "ui/QtColor.h"
#include "ui/StyledButton.h"
#include "ui/UiColors.h"
#include "ui/UiFonts.h"

QLabel* MakeLabel(QWidget* Parent, const QString& Name, const QString& Text, const QRect& Geometry,
                  int PixelSize, TColor Color, bool Bold)
{
    auto* Label = new QLabel(Text, Parent);
    Label->setObjectName(Name);
    Label->setGeometry(Geometry);
    Label->setFont(UiFont(PixelSize, Bold));
    // Only WindowText is changed on a copy of the palette, so the label's other roles keep what it
    // inherited.
    QPalette P = Label->palette();
    P.setColor(QPalette::WindowText, ToQColor(Color));
    Label->setPalette(P);
    return Label;
}

TStyledButton* MakeButton(QWidget* Parent, const QString& Name, int Tag, const QRect& Geometry,
                          int PixelSize)
{
    auto* Button = new TStyledButton(Parent);
    Button->setObjectName(Name);
    Button->SetTag(Tag);
    Button->setGeometry(Geometry);
    Button->setFont(UiFont(PixelSize));
    return Button;
}

void PaintDark(QWidget* Widget, TColor TextColor)
{
    QPalette P = Widget->palette();
    P.setColor(QPalette::Window, ToQColor(WINDOW_COLOR));
    P.setColor(QPalette::WindowText, ToQColor(TextColor));
    Widget->setPalette(P);
    // Without autoFillBackground, Qt would not paint the Window role, and the dark colour would
    // not appear.
    Widget->setAutoFillBackground(true);
}
