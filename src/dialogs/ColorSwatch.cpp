/*
 * Paints a frame in one fixed colour that shows a raised bevel while chosen and emits Clicked with
 * its tag on a left-button press.
 */
#include "dialogs/ColorSwatch.h"

#include <QMouseEvent>

#include "ui/QtColor.h"

TColorSwatch::TColorSwatch(TColor Color, int Tag, QWidget* Parent) : QFrame(Parent), FTag(Tag)
{
    setAutoFillBackground(true);
    QPalette P = palette();
    P.setColor(QPalette::Window, ToQColor(Color));
    setPalette(P);
    setCursor(Qt::PointingHandCursor);
    SetChosen(false);
}

void TColorSwatch::SetChosen(bool Chosen)
{
    FChosen = Chosen;
    if (Chosen) {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(2);
    } else {
        setFrameStyle(QFrame::NoFrame);
        setLineWidth(0);
    }
}

void TColorSwatch::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton)
        emit Clicked(FTag);
    // Passed on after the signal, so the frame's own press handling still runs.
    QFrame::mousePressEvent(Event);
}
