#pragma once

#include <array>
#include <cstdint>

#include <QAbstractButton>
#include <QMargins>

#include "settings/Color.h"
#include "ui/ButtonColorSchemes.h"

// The looks a styled button can show; bsPressed also serves the latched "down" look.
enum class TButtonState : std::uint8_t {
    bsNormal = 0,
    bsHot = 1,
    bsPressed = 2,
    bsSelected = 3,
    bsDisabled = 4,
};

inline constexpr std::size_t BUTTON_STATE_COUNT = 5;

// Fill and border of one state. A border width of 0 draws no border.
struct TButtonStateStyle {
    TColor FillColor = 0x2F1A19;
    TColor BorderColor = 0x2F1A19;
    int BorderWidth = 1;

    friend bool operator==(const TButtonStateStyle&, const TButtonStateStyle&) = default;
};

// Where the icon sits relative to the caption.
enum class TIconPosition : std::uint8_t {
    ipLeft = 0,   // icon at the left margin, caption in the space to its right
    ipTop = 1,    // icon centred at the top margin, caption below it
    ipCenter = 2, // icon (or caption) centred in the button
};

// A flat, rounded push button with its own fill and border colours per state, border
// widths, corner radius, icon placement and a latched down look.
class TStyledButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TStyledButton(QWidget* Parent = nullptr);

    // Picks the look from the button's condition: disabled, then pressed or latched down,
    // then hot (mouse over), then selected, else normal.
    static TButtonState ResolveState(bool Enabled, bool Pressed, bool Hot, bool Selected) noexcept;

    // The look the button shows now.
    TButtonState CurrentState() const noexcept;

    // Fill, border colour and border width of one state.
    void SetStateStyle(TButtonState State, const TButtonStateStyle& Style);
    // The style of one state.
    const TButtonStateStyle& StateStyle(TButtonState State) const;
    // Fill and border colour of one state, its border width kept.
    void SetStateColors(TButtonState State, TColor Fill, TColor Border);
    // Border width of one state.
    void SetBorderWidth(TButtonState State, int Width);
    // The same fill colour in the normal, hot, pressed and selected states.
    void SetFillColorAll(TColor Fill);

    // Applies a scheme to the hot, normal and pressed states. With OwnBorders the borders take
    // the scheme's border colours, otherwise each border matches its state's fill.
    void ApplyColorScheme(const TButtonColorScheme& Scheme, bool OwnBorders);

    // Corner radius in pixels; limited to half the shorter side when painting.
    void SetRadius(int Radius);
    int Radius() const noexcept { return FRadius; }

    // A flat button draws no fill or border in its normal and disabled states.
    void SetFlat(bool Flat);
    bool Flat() const noexcept { return FFlat; }

    // Icon placement, its margins (negative values count as 0) and the caption's alignment.
    void SetIconPosition(TIconPosition Position);
    TIconPosition IconPosition() const noexcept { return FIconPosition; }
    void SetImageMargins(const QMargins& Margins);
    QMargins ImageMargins() const noexcept { return FImageMargins; }
    void SetCaptionAlignment(Qt::Alignment Alignment);
    // The area the caption is drawn in, beside or below the icon.
    QRect CaptionRect() const;

    // Colour of the caption text.
    void SetFontColor(TColor Color);
    TColor FontColor() const noexcept { return FFontColor; }

    // Marks the button as the chosen one of its row (the selected look; focus shows it too).
    void SetSelected(bool Selected);
    bool Selected() const noexcept { return FSelected; }

    // Keeps the button shown pressed until cleared (a row's latched choice).
    void SetShownDown(bool Down);
    bool ShownDown() const noexcept { return FShownDown; }

    // True while the mouse is over the button.
    bool Hot() const noexcept { return FHot; }
    // True while the focus ring is drawn: the button has the focus and the user reached it
    // (or last pressed it) with the keyboard.
    bool FocusRingShown() const;

    // A free integer the window's handlers read (section number, effect number, colour tag).
    void SetTag(int Tag) noexcept { FTag = Tag; }
    int Tag() const noexcept { return FTag; }

    QSize sizeHint() const override;

signals:
    // The mouse entered the button.
    void MouseEntered();
    // The mouse left the button.
    void MouseLeft();
    // A mouse button went down on the button (any button, also the right one).
    void MouseDown(Qt::MouseButton Button);
    // The button took the focus (by any means).
    void FocusEntered();
    // The button lost the focus.
    void FocusLeft();
    // The button's second action was asked for: a right click, or the menu key or Shift+F10
    // while it has the focus.
    void ContextClicked();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    // Space works as on every button; Return and Enter click it as well. The menu key and
    // Shift+F10 do what a right click does.
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    // The icon's place (into IconRect) and the caption's area.
    QRect LayOut(QRect& IconRect) const;

    std::array<TButtonStateStyle, BUTTON_STATE_COUNT> FStyles{};
    int FRadius = 0;
    bool FFlat = false;
    TIconPosition FIconPosition = TIconPosition::ipCenter;
    QMargins FImageMargins;
    Qt::Alignment FCaptionAlignment = Qt::AlignCenter;
    TColor FFontColor = 0xFFFFFF;
    bool FSelected = false;
    bool FShownDown = false;
    bool FHot = false;
    bool FKeyboardFocus = false; // the focus came by Tab or a shortcut, or a key was pressed
    int FTag = 0;
};
