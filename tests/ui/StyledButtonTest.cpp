/*
 * Checks TStyledButton's drawing and input. ResolveState turns enabled, pressed, hot and selected
 * into one TButtonState, and each state paints its own fill, border and border width. Mouse, key
 * and hover events turn into the clicked, ContextClicked, MouseDown, MouseEntered and MouseLeft
 * signals. Pixel probes at fixed points of a grabbed image tell which style was drawn, because the
 * helper gives every state distinct colours.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "ui/QtColor.h"
#include "ui/StyledButton.h"

namespace {

// This border width is wide enough that the probes one or two pixels in from an edge land on the
// border.
constexpr int BORDER = 4;

// Every state with its own fill and border, so a pixel tells which state is drawn.
void GiveEveryStateItsOwnColours(TStyledButton& b)
{
    b.SetStateStyle(TButtonState::bsNormal, {0x101010, 0x202020, BORDER});
    b.SetStateStyle(TButtonState::bsHot, {0x303030, 0x404040, BORDER});
    b.SetStateStyle(TButtonState::bsPressed, {0x505050, 0x606060, BORDER});
    b.SetStateStyle(TButtonState::bsSelected, {0x707070, 0x808080, BORDER});
    b.SetStateStyle(TButtonState::bsDisabled, {0x909090, 0xA0A0A0, BORDER});
}

void Enter(TStyledButton& b)
{
    // sendEvent delivers the event before it returns, so the hot state is already set on the next
    // line. The point 5, 5 lies inside every button size used here.
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &event);
}

void Leave(TStyledButton& b)
{
    // A bare Leave event is enough to drop the hot state, as the mouse-left-again case shows.
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&b, &event);
}

} // namespace

TEST(StyledButton, StateFollowsPriorityOfConditions)
{
    using S = TButtonState;
    // Reading the table, disabled beats everything, then pressed, then hot, then selected, then
    // normal; hot and selected together give hot.
    const struct {
        bool Enabled, Pressed, Hot, Selected;
        S Expected;
    } cases[] = {
        {true, false, false, false, S::bsNormal}, {true, false, false, true, S::bsSelected},
        {true, false, true, false, S::bsHot},     {true, false, true, true, S::bsHot},
        {true, true, false, false, S::bsPressed}, {true, true, true, true, S::bsPressed},
        {false, true, true, true, S::bsDisabled}, {false, false, false, false, S::bsDisabled},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TStyledButton::ResolveState(c.Enabled, c.Pressed, c.Hot, c.Selected), c.Expected)
            << c.Enabled << c.Pressed << c.Hot << c.Selected;
}

TEST(StyledButton, EachStatePaintsItsOwnFillAndBorder)
{
    const struct {
        const char* Name;
        std::function<void(TStyledButton&)> Enter;
        TButtonState Expected;
        TColor Fill, Border;
    } cases[] = {
        {"normal", [](TStyledButton&) {}, TButtonState::bsNormal, 0x101010, 0x202020},
        {"mouse over", [](TStyledButton& b) { Enter(b); }, TButtonState::bsHot, 0x303030, 0x404040},
        {"mouse held down", [](TStyledButton& b) { QTest::mousePress(&b, Qt::LeftButton); },
         TButtonState::bsPressed, 0x505050, 0x606060},
        {"latched down", [](TStyledButton& b) { b.SetShownDown(true); }, TButtonState::bsPressed,
         0x505050, 0x606060},
        {"latched down under the mouse",
         [](TStyledButton& b) {
             b.SetShownDown(true);
             Enter(b);
         },
         TButtonState::bsPressed, 0x505050, 0x606060},
        {"selected", [](TStyledButton& b) { b.SetSelected(true); }, TButtonState::bsSelected,
         0x707070, 0x808080},
        {"mouse left again",
         [](TStyledButton& b) {
             Enter(b);
             Leave(b);
         },
         TButtonState::bsNormal, 0x101010, 0x202020},
    };
    // Each case gets a fresh 120 by 60 button, so no state leaks between cases. The probe at 60,
    // 30 is the middle, while 1, 30 and 60, 58 fall within the 4-pixel border on the left and
    // bottom.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStyledButton button;
        button.resize(120, 60);
        button.SetRadius(10);
        GiveEveryStateItsOwnColours(button);
        c.Enter(button);
        EXPECT_EQ(button.CurrentState(), c.Expected);

        const QImage image = button.grab().toImage();
        EXPECT_EQ(image.pixelColor(60, 30), ToQColor(c.Fill));
        EXPECT_EQ(image.pixelColor(1, 30), ToQColor(c.Border));  // left edge
        EXPECT_EQ(image.pixelColor(60, 58), ToQColor(c.Border)); // bottom edge
        // Ends the press begun by the held-down case before the button goes out of scope.
        if (button.isDown())
            QTest::mouseRelease(&button, Qt::LeftButton);
    }
}

TEST(StyledButton, RoundedCornersLeaveTheCornerUnpainted)
{
    TStyledButton button;
    button.resize(60, 60);
    // A radius of half the side makes a circle. The point 1, 1 lies outside it and shows no border
    // colour, while the centre has the normal fill.
    button.SetRadius(30); // a round button
    GiveEveryStateItsOwnColours(button);
    const QImage image = button.grab().toImage();
    EXPECT_NE(image.pixelColor(1, 1), ToQColor(0x202020));
    EXPECT_EQ(image.pixelColor(30, 30), ToQColor(0x101010));
}

TEST(StyledButton, FlatButtonShowsNothingUntilHot)
{
    TStyledButton button;
    button.resize(40, 40);
    GiveEveryStateItsOwnColours(button);
    // Flat hides the normal fill; the hot fill appears only after the mouse enters.
    button.SetFlat(true);
    EXPECT_NE(button.grab().toImage().pixelColor(20, 20), ToQColor(0x101010));
    Enter(button);
    EXPECT_EQ(button.grab().toImage().pixelColor(20, 20), ToQColor(0x303030));
}

TEST(StyledButton, ColorSchemeSetsHotNormalAndPressedWithOrWithoutOwnBorders)
{
    const TButtonColorScheme& effect = ButtonColorSchemes[SCHEME_EFFECT];
    TStyledButton button;
    // Set before either scheme, so the end can show that neither ApplyColorScheme call touches the
    // selected style.
    button.SetStateStyle(TButtonState::bsSelected, {0x123456, 0x654321, 2});

    // The second argument is true here and false below; with either, the normal border ends equal
    // to the normal fill.
    button.ApplyColorScheme(effect, true);
    EXPECT_EQ(button.StateStyle(TButtonState::bsHot).FillColor, 0xE75C6Cu);
    EXPECT_EQ(button.StateStyle(TButtonState::bsHot).BorderColor, 0x683531u);
    EXPECT_EQ(button.StateStyle(TButtonState::bsNormal).FillColor, 0x51372Du);
    EXPECT_EQ(button.StateStyle(TButtonState::bsNormal).BorderColor, 0x51372Du);
    EXPECT_EQ(button.StateStyle(TButtonState::bsPressed).FillColor, 0x873F3Fu);
    EXPECT_EQ(button.StateStyle(TButtonState::bsPressed).BorderColor, 0xE75C6Cu);

    const TButtonColorScheme& pink = ButtonColorSchemes[SCHEME_SECTION_ACTIVE];
    button.ApplyColorScheme(pink, false);
    EXPECT_EQ(button.StateStyle(TButtonState::bsNormal).FillColor, 0xBB509Du);
    EXPECT_EQ(button.StateStyle(TButtonState::bsNormal).BorderColor, 0xBB509Du);
    EXPECT_EQ(button.StateStyle(TButtonState::bsHot).BorderColor, 0xB01C86u);
    EXPECT_EQ(button.StateStyle(TButtonState::bsPressed).BorderColor, 0xD01D9Eu);

    // The selected state is not part of a scheme.
    EXPECT_EQ(button.StateStyle(TButtonState::bsSelected),
              (TButtonStateStyle{0x123456, 0x654321, 2}));
}

TEST(StyledButton, RightButtonReportsMouseDownWithoutClicking)
{
    TStyledButton button;
    button.resize(72, 72);
    QSignalSpy down(&button, &TStyledButton::MouseDown);
    QSignalSpy clicked(&button, &TStyledButton::clicked);
    QSignalSpy context(&button, &TStyledButton::ContextClicked);

    // A right click emits MouseDown carrying the button, plus ContextClicked, but not clicked. A
    // left click emits MouseDown and clicked only.
    QTest::mouseClick(&button, Qt::RightButton);
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(context.count(), 1);

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(down.count(), 2);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(context.count(), 1);
}

TEST(StyledButton, MenuKeyAndShiftF10DoWhatARightClickDoes)
{
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Context;
    } Cases[] = {
        {Qt::Key_Menu, Qt::NoModifier, true},
        {Qt::Key_F10, Qt::ShiftModifier, true},
        {Qt::Key_F10, Qt::NoModifier, false},
        {Qt::Key_Space, Qt::NoModifier, false},
    };
    for (const auto& C : Cases) {
        TStyledButton button;
        button.resize(72, 72);
        QSignalSpy clicked(&button, &TStyledButton::clicked);
        QSignalSpy context(&button, &TStyledButton::ContextClicked);
        // Only Menu and Shift+F10 give ContextClicked. Plain F10 gives nothing, and Space is the
        // one key here that clicks.
        QTest::keyClick(&button, C.Key, C.Modifiers);
        EXPECT_EQ(context.count(), C.Context ? 1 : 0) << C.Key;
        EXPECT_EQ(clicked.count(), C.Key == Qt::Key_Space ? 1 : 0) << C.Key;
    }
}

TEST(StyledButton, HoverSignalsEnterAndLeave)
{
    TStyledButton button;
    QSignalSpy entered(&button, &TStyledButton::MouseEntered);
    QSignalSpy left(&button, &TStyledButton::MouseLeft);
    Enter(button);
    EXPECT_TRUE(button.Hot());
    Leave(button);
    EXPECT_FALSE(button.Hot());
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(left.count(), 1);
}

TEST(StyledButton, KeyboardFocusDrawsARingAndAMouseClickTakesItAway)
{
    QWidget window;
    window.resize(200, 100);
    TStyledButton first(&window), second(&window);
    for (TStyledButton* b : {&first, &second}) {
        GiveEveryStateItsOwnColours(*b);
        b->resize(80, 40);
    }
    second.move(100, 0);
    window.show();
    // Keyboard focus and Tab need an active window, so the test waits for activation before giving
    // first the focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first.setFocus(Qt::OtherFocusReason);

    // Tab moves focus to second and, being a keyboard move, shows its ring; first shows none.
    QTest::keyClick(&first, Qt::Key_Tab);
    ASSERT_TRUE(second.hasFocus());
    EXPECT_TRUE(second.FocusRingShown());
    EXPECT_FALSE(first.FocusRingShown());
    const QImage ringed = second.grab().toImage();

    // The click keeps focus on second but hides the ring, so the next image is the focused look
    // without a ring.
    QTest::mouseClick(&second, Qt::LeftButton);
    ASSERT_TRUE(second.hasFocus());
    EXPECT_FALSE(second.FocusRingShown()) << "a mouse user sees no ring";
    // Both pictures show the focused look; the ring runs just inside the border.
    const QImage plain = second.grab().toImage();
    EXPECT_EQ(plain.pixelColor(40, 20), ringed.pixelColor(40, 20)) << "the middle stays";
    // Three pixels in from the top edge and from the left edge the two images differ, while the
    // middle does not.
    EXPECT_NE(plain.pixelColor(40, 3), ringed.pixelColor(40, 3));
    EXPECT_NE(plain.pixelColor(3, 20), ringed.pixelColor(3, 20));
}

TEST(StyledButton, SpaceReturnAndEnterClickLikeTheMouse)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        TStyledButton button;
        button.resize(72, 72);
        QSignalSpy clicked(&button, &TStyledButton::clicked);
        QTest::keyClick(&button, key);
        EXPECT_EQ(clicked.count(), 1) << key;
        // A key click is a press and a release, so the button must not stay down. A disabled
        // button gets no second click.
        EXPECT_FALSE(button.isDown()) << key;
        button.setEnabled(false);
        QTest::keyClick(&button, key);
        EXPECT_EQ(clicked.count(), 1) << "a disabled button ignores " << key;
    }
}
