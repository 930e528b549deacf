#include "ui/ScreenFit.h"

#include <algorithm>

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The scroll area that holds a window's contents once they did not fit.
const QString SCROLL_NAME = QStringLiteral("scrWindowFit");
// The helper that fits a window again once its frame is known.
const QString WATCH_NAME = QStringLiteral("objFrameWatch");

// How far the window manager's frame (title bar, borders) reaches out of the window; none
// while the window has no frame yet. The native window's figure is asked: the widget's own
// copy is brought up to date only as the window moves. While the window manager is still
// building the frame (it starts as a tiny window around the client), the toolkit can read it
// as reaching inwards: that too counts as no frame yet.
QMargins FrameMargins(const QWidget& Window)
{
    const QWindow* Handle = Window.windowHandle();
    if (!Handle)
        return {};
    const QMargins Margins = Handle->frameMargins();
    if (Margins.left() < 0 || Margins.top() < 0 || Margins.right() < 0 || Margins.bottom() < 0)
        return {};
    return Margins;
}

void Fit(QWidget& Window, const QMargins& Margins);

// A window manager frames a window only once it is first shown, after the window was placed
// for a frame of unknown size: its title bar could end up above the screen or its bottom
// below. This fits the window again whenever its frame turns out other than the last fit
// assumed: as the window is exposed, moved, resized or activated, and, as the toolkit learns
// of a new frame without telling, on a short poll after each showing.
class TFrameWatch final : public QObject {
public:
    explicit TFrameWatch(QWidget& Window) : QObject(&Window), FWindow(Window)
    {
        setObjectName(WATCH_NAME);
        Window.installEventFilter(this);
        FPoll.setInterval(POLL_MS);
        connect(&FPoll, &QTimer::timeout, this, [this] {
            if (--FPollsLeft <= 0)
                FPoll.stop();
            Check();
            if (FPollsLeft == NUDGE_AT[0] || FPollsLeft == NUDGE_AT[1])
                Nudge();
        });
    }

    // Fits the window now (it is being shown) and watches its frame for a while.
    void FitOnShow()
    {
        QWindow* Handle = FWindow.windowHandle();
        if (Handle && Handle != FHandle) {
            FHandle = Handle;
            Handle->installEventFilter(this);
        }
        FPollsLeft = POLL_COUNT;
        FPoll.start();
        Refit(FrameMargins(FWindow));
    }

protected:
    bool eventFilter(QObject* /*Watched*/, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            Check();
            break;
        case QEvent::Hide:
            FPoll.stop();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int POLL_MS = 100;
    static constexpr int POLL_COUNT = 20; // two seconds after each showing
    static constexpr int NUDGE_AT[2] = {POLL_COUNT - 3, POLL_COUNT / 2};

    void Check()
    {
        if (!FWindow.isVisible())
            return;
        if (const QMargins Margins = FrameMargins(FWindow); Margins != FMargins)
            Refit(Margins);
    }

    // The toolkit reads the frame again only once the window system reports the window
    // moved or resized. Read while the window manager was still building the frame, it can
    // stay wrong (or at nothing) while the window does not move: asking to put the frame
    // where the toolkit believes it is makes the window system report again. Where that
    // belief was wrong, the frame moves a little; the fit that follows puts it right.
    void Nudge()
    {
        if (QWindow* Handle = FWindow.windowHandle(); Handle && FWindow.isVisible())
            Handle->setFramePosition(Handle->framePosition());
    }

    void Refit(const QMargins& Margins)
    {
        FMargins = Margins; // first: the fit's own moves come back here
        Fit(FWindow, Margins);
    }

    QWidget& FWindow;
    QPointer<QWindow> FHandle;
    QMargins FMargins;
    QTimer FPoll;
    int FPollsLeft = 0;
};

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

namespace {

// Moves Window, framed by Margins, inside its screen's free area; shrinks it, its contents
// scrolling, where it is too large.
void Fit(QWidget& Window, const QMargins& Margins)
{
    const QScreen* Screen = Window.screen();
    if (!Screen)
        return;
    const QRect Area = Screen->availableGeometry();
    auto* Scroll = Window.findChild<QScrollArea*>(SCROLL_NAME, Qt::FindDirectChildrenOnly);
    const QSize Design = Scroll ? Scroll->widget()->size() : Window.size();
    const QPoint Corner = Window.geometry().topLeft() - QPoint(Margins.left(), Margins.top());
    const QRect Fitted = FitFrameInto(QRect(Corner, Design.grownBy(Margins)), Area);
    const QSize Client = Fitted.size().shrunkBy(Margins);
    if (Client != Design && !Scroll)
        Scroll = WrapInScrollArea(Window);
    if (Scroll) {
        Window.setFixedSize(Client);
        Scroll->setGeometry(0, 0, Client.width(), Client.height());
    }
    // The window itself is placed, not its frame: the toolkit's idea of the frame can lag.
    Window.setGeometry(QRect(Fitted.topLeft() + QPoint(Margins.left(), Margins.top()), Client));
}

} // namespace

void KeepInsideScreen(QWidget& Window)
{
    if (!Window.isWindow())
        return;
    auto* Watch = Window.findChild<TFrameWatch*>(WATCH_NAME, Qt::FindDirectChildrenOnly);
    if (!Watch)
        Watch = new TFrameWatch(Window);
    Watch->FitOnShow();
}
