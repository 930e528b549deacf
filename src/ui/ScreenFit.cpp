#include "ui/ScreenFit.h"

#include <algorithm>

#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace {

// The scroll area that holds a window's contents once they did not fit.
const QString SCROLL_NAME = QStringLiteral("scrWindowFit");

// Moves every control of Window onto a canvas of the designed size inside a scroll area that
// fills the window. Stacking and visibility stay as they were; so does the Tab order, as the
// canvas is inside the window before the controls move onto it.
QScrollArea* WrapInScrollArea(QWidget& Window)
{
    const QObjectList Controls = Window.children();
    auto* Scroll = new QScrollArea(&Window);
    Scroll->setObjectName(SCROLL_NAME);
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setFocusPolicy(Qt::NoFocus);
    auto* Canvas = new QWidget;
    Canvas->setObjectName(QStringLiteral("pnlWindowFit"));
    Canvas->setFixedSize(Window.size());
    Canvas->setAutoFillBackground(true);
    Scroll->setWidget(Canvas);
    for (QObject* Child : Controls) {
        auto* W = qobject_cast<QWidget*>(Child);
        if (!W || W->isWindow())
            continue;
        const bool Hidden = W->isHidden() && W->testAttribute(Qt::WA_WState_ExplicitShowHide);
        W->setParent(Canvas);
        W->setVisible(!Hidden);
    }
    Scroll->show();
    return Scroll;
}

} // namespace

QRect FitFrameInto(const QRect& Frame, const QRect& Available)
{
    QRect Fitted(Frame.topLeft(), Frame.size().boundedTo(Available.size()));
    Fitted.moveLeft(
        std::clamp(Fitted.left(), Available.left(), Available.right() + 1 - Fitted.width()));
    Fitted.moveTop(
        std::clamp(Fitted.top(), Available.top(), Available.bottom() + 1 - Fitted.height()));
    return Fitted;
}

void KeepInsideScreen(QWidget& Window)
{
    const QScreen* Screen = Window.screen();
    if (!Screen || !Window.isWindow())
        return;
    const QRect Area = Screen->availableGeometry();
    auto* Scroll = Window.findChild<QScrollArea*>(SCROLL_NAME, Qt::FindDirectChildrenOnly);
    const QSize Design = Scroll ? Scroll->widget()->size() : Window.size();
    // The frame's margins are known once the window manager has framed the window.
    const QRect Outer = Window.frameGeometry();
    const QRect Inner = Window.geometry();
    const QMargins Margins(Inner.left() - Outer.left(), Inner.top() - Outer.top(),
                           Outer.right() - Inner.right(), Outer.bottom() - Inner.bottom());
    const QRect Fitted = FitFrameInto(QRect(Outer.topLeft(), Design.grownBy(Margins)), Area);
    const QSize Client = Fitted.size().shrunkBy(Margins);
    if (Client != Design && !Scroll)
        Scroll = WrapInScrollArea(Window);
    if (Scroll) {
        Window.setFixedSize(Client);
        Scroll->setGeometry(0, 0, Client.width(), Client.height());
    }
    Window.move(Fitted.topLeft());
}
