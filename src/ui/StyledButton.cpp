/*
 * Paints a self-drawn button whose fill, border colour and border width come from one style per
 * TButtonState. CurrentState picks the state from the enabled, pressed, hovered and
 * selected-or-focused flags. paintEvent draws the rounded frame, then the icon and caption placed
 * by LayOut, then a focus ring that appears only after keyboard use. Mouse and key handlers keep
 * FHot and FKeyboardFocus current and emit signals for entering, leaving, presses and context
 * requests.
 */
#include "ui/StyledButton.h"

#include <algorithm>
#include <stdexcept>

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/QtColor.h"

namespace {

// The gap between an icon on the left and the caption.
constexpr int ICON_TEXT_SPACING = 6;
// Space kept between the caption and the button's sides.
constexpr int TEXT_PADDING = 4;
// The focus ring: light dashes over a dark line, visible on every fill.
constexpr int FOCUS_RING_WIDTH = 2;
// The ring sits 3 pixels inside the edge, so on a 60×60 button it is 54×54.
constexpr int FOCUS_RING_INSET = 3;

// Throws out_of_range instead of indexing past FStyles when a value outside the enum is cast in.
std::size_t Index(TButtonState State)
{
    const auto i = static_cast<std::size_t>(State);
    if (i >= BUTTON_STATE_COUNT)
        throw std::out_of_range("unknown button state");
    return i;
}

// Negative margins count as zero in both the size hint and the layout.
QMargins NonNegative(const QMargins& m)
{
    return QMargins(std::max(0, m.left()), std::max(0, m.top()), std::max(0, m.right()),
                    std::max(0, m.bottom()));
}

} // namespace

TStyledButton::TStyledButton(QWidget* Parent) : QAbstractButton(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Hover repaints are off; FHot, set in enterEvent and leaveEvent, tracks the pointer instead.
    setAttribute(Qt::WA_Hover, false);
    setIconSize(QSize(24, 24));
}

TButtonState TStyledButton::ResolveState(bool Enabled, bool Pressed, bool Hot,
                                         bool Selected) noexcept
{
    // The order sets priority: disabled, then pressed, hovered, selected. A hovered selected
    // button therefore shows the hot style.
    if (!Enabled)
        return TButtonState::bsDisabled;
    if (Pressed)
        return TButtonState::bsPressed;
    if (Hot)
        return TButtonState::bsHot;
    if (Selected)
        return TButtonState::bsSelected;
    return TButtonState::bsNormal;
}

TButtonState TStyledButton::CurrentState() const noexcept
{
    // FShownDown gives a pressed look without a real press, and focus alone counts as selected.
    return ResolveState(isEnabled(), isDown() || FShownDown, FHot, FSelected || hasFocus());
}

void TStyledButton::SetStateStyle(TButtonState State, const TButtonStateStyle& Style)
{
    FStyles[Index(State)] = Style;
    update();
}

const TButtonStateStyle& TStyledButton::StateStyle(TButtonState State) const
{
    return FStyles[Index(State)];
}

void TStyledButton::SetStateColors(TButtonState State, TColor Fill, TColor Border)
{
    auto& style = FStyles[Index(State)];
    style.FillColor = Fill;
    style.BorderColor = Border;
    update();
}

void TStyledButton::SetBorderWidth(TButtonState State, int Width)
{
    // Negative widths become 0, which paints no border at all.
    FStyles[Index(State)].BorderWidth = std::max(0, Width);
    update();
}

void TStyledButton::SetFillColorAll(TColor Fill)
{
    // bsDisabled keeps its own fill.
    for (auto state : {TButtonState::bsNormal, TButtonState::bsHot, TButtonState::bsPressed,
                       TButtonState::bsSelected})
        FStyles[Index(state)].FillColor = Fill;
    update();
}

void TStyledButton::ApplyColorScheme(const TButtonColorScheme& Scheme, bool OwnBorders)
{
    // With OwnBorders false, each state's border takes that state's fill colour. bsSelected and
    // bsDisabled are left unchanged.
    SetStateColors(TButtonState::bsHot, Scheme.HotColor,
                   OwnBorders ? Scheme.HotBorderColor : Scheme.HotColor);
    SetStateColors(TButtonState::bsNormal, Scheme.NormalColor,
                   OwnBorders ? Scheme.NormalBorderColor : Scheme.NormalColor);
    SetStateColors(TButtonState::bsPressed, Scheme.PressedColor,
                   OwnBorders ? Scheme.PressedBorderColor : Scheme.PressedColor);
}

void TStyledButton::SetRadius(int Radius)
{
    // 0 gives square corners; a radius too large for the button is cut to half its shorter side
    // when painting.
    FRadius = std::max(0, Radius);
    update();
}

void TStyledButton::SetFlat(bool Flat)
{
    FFlat = Flat;
    update();
}

void TStyledButton::SetIconPosition(TIconPosition Position)
{
    FIconPosition = Position;
    update();
}

void TStyledButton::SetImageMargins(const QMargins& Margins)
{
    FImageMargins = Margins;
    update();
}

void TStyledButton::SetCaptionAlignment(Qt::Alignment Alignment)
{
    FCaptionAlignment = Alignment;
    update();
}

void TStyledButton::SetFontColor(TColor Color)
{
    FFontColor = Color;
    update();
}

void TStyledButton::SetSelected(bool Selected)
{
    FSelected = Selected;
    update();
}

void TStyledButton::SetShownDown(bool Down)
{
    FShownDown = Down;
    update();
}

QSize TStyledButton::sizeHint() const
{
    // A missing icon or an empty caption adds no size.
    const QSize is = icon().isNull() ? QSize(0, 0) : iconSize();
    const QSize ts = text().isEmpty() ? QSize(0, 0) : fontMetrics().size(0, text());
    const QMargins m = NonNegative(FImageMargins);
    // ipTop stacks the icon over the text; ipLeft and ipCenter use the side-by-side sum. Example:
    // a 24 px icon, 40×16 text, zero margins, ipLeft gives 24+6+40+8 = 78 wide and max(24,16)+8 =
    // 32 high.
    if (FIconPosition == TIconPosition::ipTop)
        return QSize(std::max(is.width(), ts.width()) + 2 * TEXT_PADDING,
                     m.top() + is.height() + ts.height() + 2 * TEXT_PADDING);
    return QSize(m.left() + is.width() + ICON_TEXT_SPACING + ts.width() + 2 * TEXT_PADDING,
                 std::max(is.height(), ts.height()) + 2 * TEXT_PADDING);
}

bool TStyledButton::FocusRingShown() const
{
    // FKeyboardFocus is not cleared on focus-out; hasFocus keeps the ring off then.
    return FKeyboardFocus && hasFocus();
}

QRect TStyledButton::LayOut(QRect& IconRect) const
{
    const QMargins m = NonNegative(FImageMargins);
    const bool hasIcon = !icon().isNull();
    const QSize is = hasIcon ? iconSize() : QSize(0, 0);
    // Starts as the full height and the width less padding on both sides; ipCenter keeps it
    // unchanged.
    QRect textRect = rect().adjusted(TEXT_PADDING, 0, -TEXT_PADDING, 0);
    switch (FIconPosition) {
    case TIconPosition::ipLeft:
        // Vertically centred: on a 60-high button, a 24-pixel icon's top is at 18.
        IconRect = QRect(QPoint(m.left(), (height() - is.height()) / 2), is);
        // Without an icon, the text keeps its left padding even though IconRect is set with zero
        // size.
        if (hasIcon)
            textRect.setLeft(IconRect.right() + 1 + ICON_TEXT_SPACING);
        // The right edge keeps the larger of the padding and the right margin.
        textRect.setRight(width() - 1 - std::max(TEXT_PADDING, m.right()));
        break;
    case TIconPosition::ipTop:
        IconRect = QRect(QPoint((width() - is.width()) / 2, m.top()), is);
        // With an icon on top, the text starts on the row just below it.
        if (hasIcon)
            textRect.setTop(IconRect.bottom() + 1);
        textRect.setBottom(height() - 1 - m.bottom());
        break;
    case TIconPosition::ipCenter:
        IconRect = QRect(QPoint((width() - is.width()) / 2, (height() - is.height()) / 2), is);
        break;
    }
    return textRect;
}

QRect TStyledButton::CaptionRect() const
{
    QRect IconRect;
    return LayOut(IconRect);
}

void TStyledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const TButtonState state = CurrentState();
    const TButtonStateStyle& style = FStyles[Index(state)];
    // A flat button draws its frame only when hot, pressed or selected.
    const bool drawFrame =
        !(FFlat && (state == TButtonState::bsNormal || state == TButtonState::bsDisabled));
    if (state == TButtonState::bsDisabled)
        painter.setOpacity(0.5);

    if (drawFrame) {
        // The border is stroked inside the widget: its outer edge touches the widget's edge.
        const double bw = style.BorderWidth;
        const QRectF outer = QRectF(rect());
        const QRectF frame = outer.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
        const double maxRadius = std::min(outer.width(), outer.height()) / 2;
        // Example: a border width of 2 on a 60×60 button with FRadius 30 gives frame 1..59,
        // maxRadius 30 and radius 29, so the stroke's outer edge is a circle of radius 30 touching
        // the widget's edge.
        const double radius = std::max(0.0, std::min<double>(FRadius, maxRadius) - bw / 2);
        painter.setBrush(ToQColor(style.FillColor));
        if (bw > 0)
            painter.setPen(
                QPen(ToQColor(style.BorderColor), bw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        else
            painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(frame, radius, radius);
    }

    // Icon and caption.
    const bool hasIcon = !icon().isNull();
    QRect iconRect;
    const QRect textRect = LayOut(iconRect);
    if (hasIcon)
        icon().paint(&painter, iconRect, Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // With a centred icon, only the icon is painted and the caption is left out.
    if (!text().isEmpty() && !(hasIcon && FIconPosition == TIconPosition::ipCenter)) {
        painter.setPen(ToQColor(FFontColor));
        painter.setFont(font());
        painter.drawText(textRect, static_cast<int>(FCaptionAlignment), text());
    }

    if (FocusRingShown()) {
        // Opacity is reset so the ring is drawn at full strength.
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = QRectF(rect()).adjusted(FOCUS_RING_INSET, FOCUS_RING_INSET,
                                                    -FOCUS_RING_INSET, -FOCUS_RING_INSET);
        const double maxRadius = std::min(ring.width(), ring.height()) / 2;
        // On a 60×60 button with FRadius 30, the ring is 54×54 with radius 27, which follows the
        // circle.
        const double radius =
            std::max(0.0, std::min<double>(FRadius - FOCUS_RING_INSET, maxRadius));
        // A solid black line under white dashes keeps the ring visible on light and dark fills.
        painter.setPen(QPen(Qt::black, FOCUS_RING_WIDTH));
        painter.drawRoundedRect(ring, radius, radius);
        painter.setPen(QPen(Qt::white, FOCUS_RING_WIDTH, Qt::DashLine));
        painter.drawRoundedRect(ring, radius, radius);
    }
}

void TStyledButton::enterEvent(QEnterEvent* Event)
{
    // FHot is set before the base call and the signal, so the repaint and any handlers see the new
    // hover state.
    FHot = true;
    update();
    QAbstractButton::enterEvent(Event);
    emit MouseEntered();
}

void TStyledButton::leaveEvent(QEvent* Event)
{
    FHot = false;
    update();
    QAbstractButton::leaveEvent(Event);
    emit MouseLeft();
}

void TStyledButton::mousePressEvent(QMouseEvent* Event)
{
    // A mouse press hides the ring until the keyboard is used again.
    FKeyboardFocus = false;
    emit MouseDown(Event->button());
    if (Event->button() == Qt::RightButton)
        emit ContextClicked();
    QAbstractButton::mousePressEvent(Event);
}

void TStyledButton::keyPressEvent(QKeyEvent* Event)
{
    const int Key = Event->key();
    // The activation keys bring the ring back even when the focus came from the mouse.
    if (Key == Qt::Key_Space || Key == Qt::Key_Select || Key == Qt::Key_Return ||
        Key == Qt::Key_Enter) {
        FKeyboardFocus = true;
        update();
    }
    // Return and Enter click at once on key-down. Auto-repeat is ignored, so holding the key
    // clicks only once, and keypad Enter counts as having no modifier.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !Event->isAutoRepeat() &&
        (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        Event->accept();
        click();
        return;
    }
    const bool Shift = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
    // The Menu key or Shift+F10 act as the keyboard form of a right click.
    if ((Key == Qt::Key_Menu || (Key == Qt::Key_F10 && Shift)) && !Event->isAutoRepeat()) {
        FKeyboardFocus = true;
        update();
        Event->accept();
        emit ContextClicked();
        return;
    }
    // Space and all other keys go to the base class, which presses on key-down and clicks on
    // release.
    QAbstractButton::keyPressEvent(Event);
}

void TStyledButton::focusInEvent(QFocusEvent* Event)
{
    const Qt::FocusReason Reason = Event->reason();
    // Only tab, backtab and shortcut focus show the ring. Focus from a click or from setFocus, as
    // FocusChoice uses, does not.
    FKeyboardFocus = Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason ||
                     Reason == Qt::ShortcutFocusReason;
    update();
    QAbstractButton::focusInEvent(Event);
    emit FocusEntered();
}

void TStyledButton::focusOutEvent(QFocusEvent* Event)
{
    // Repaints so that the ring and the focus-based selected look disappear.
    update();
    QAbstractButton::focusOutEvent(Event);
    emit FocusLeft();
}
