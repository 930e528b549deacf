/*
 * Builds the common colours page: 21 fixed colour buttons in three rows of seven, then five user
 * colour buttons, tagged 1..21 and 22..26. A left click stores the button's tag as the section's
 * choice. It then sends the button's normal fill colour straight to the frame loop, marks the
 * choice and saves the config. A right click on a user button opens the colour picker. A chosen
 * colour is stored in the config, saved, restyles the button and is sent at once.
 */
#include "ui/ColorsSection.h"

#include "session/LightSession.h"
#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"
#include "ui/ControlFactory.h"
#include "ui/StyledButton.h"
#include "ui/WindowDialogs.h"

namespace {

// The fixed colours in three rows of seven.
constexpr int FIXED_LEFTS[7] = {18, 96, 176, 257, 338, 418, 499};
constexpr int FIXED_ROW_TOPS[3] = {30, 109, 191};
constexpr int USER_LEFTS[TColorsSection::USER_COLOR_COUNT] = {23, 101, 179, 257, 335};
constexpr int USER_TOP = 327;

// A colour button's looks: filled with Color; a thick border under the mouse, pressed and
// chosen.
void StyleColorButton(TStyledButton& Button, TColor Color)
{
    Button.SetStateStyle(TButtonState::bsHot, {Color, 0xD47800, 3});
    Button.SetStateStyle(TButtonState::bsNormal, {Color, Color, 1});
    Button.SetStateStyle(TButtonState::bsPressed, {Color, 0xFFFFFF, 3});
    Button.SetStateStyle(TButtonState::bsSelected, {Color, 0xFFFFFF, 3});
}

} // namespace

TColorsSection::TColorsSection(TSectionContext Context, QWidget* Body)
    : TSectionPage(TSection::scColors, std::move(Context), Body)
{
    for (int n = 1; n <= FIXED_COLOR_COUNT; ++n) {
        // For example, n = 9 gives row 1, column 1, at (96, 109). Column 0 of the lower rows sits
        // at 15, not 18, and button 1 sits at top 31, not 30.
        const int Row = (n - 1) / 7;
        const int Column = (n - 1) % 7;
        const int Left = Row > 0 && Column == 0 ? 15 : FIXED_LEFTS[Column];
        const int Top = n == 1 ? 31 : FIXED_ROW_TOPS[Row];
        auto* Button =
            MakeButton(this, QStringLiteral("btnCustColor%1").arg(n), n, QRect(Left, Top, 72, 72));
        Button->SetRadius(10);
        // ColorArray is read at n = 1..21, so its entry 0 is not used here.
        StyleColorButton(*Button, ColorArray[static_cast<std::size_t>(n)]);
        // Only the button pointer is captured. ColorClick reads the tag and the colour from the
        // button itself, so a restyled user button sends its new colour.
        connect(Button, &QAbstractButton::clicked, this, [this, Button] { ColorClick(*Button); });
        FFixedButtons[static_cast<std::size_t>(n - 1)] = Button;
    }

    MakeLabel(this, QStringLiteral("lblCustomColors"), QString::fromUtf8("自定义颜色"),
              QRect(15, 289, 124, 26), 16);
    MakeLabel(this, QStringLiteral("lblRight_click"), QString::fromUtf8("右键下面按钮可更改颜色"),
              QRect(140, 292, 500, 24), 16);

    // User tags follow the fixed ones: slot 1 gets tag 22, slot 5 gets tag 26.
    for (int Slot = 1; Slot <= USER_COLOR_COUNT; ++Slot) {
        auto* Button =
            MakeButton(this, QStringLiteral("btnCustColorEx%1").arg(Slot), FIXED_COLOR_COUNT + Slot,
                       QRect(USER_LEFTS[Slot - 1], USER_TOP, 72, 72));
        Button->SetRadius(10);
        Button->setToolTip(QString::fromUtf8("右键更改颜色"));
        // CustColors is indexed by slot, 1..5, like ColorArray by item number.
        StyleColorButton(*Button, Config().CustColors[static_cast<std::size_t>(Slot)]);
        connect(Button, &QAbstractButton::clicked, this, [this, Button] { ColorClick(*Button); });
        // The right click passes the slot, which ChangeUserColor maps back to FUserButtons[Slot -
        // 1].
        connect(Button, &TStyledButton::ContextClicked, this,
                [this, Slot] { ChangeUserColor(Slot); });
        FUserButtons[static_cast<std::size_t>(Slot - 1)] = Button;
    }
}

void TColorsSection::ShowChoice()
{
    // The stored item comes from SectionSubIndex[5] and is handed to FocusChoice with the fixed
    // buttons only.
    FocusChoice(FFixedButtons, Config().SectionSubIndex[5]);
}

void TColorsSection::Retranslate()
{
    // The base class runs first, so the first button's hint is already translated when it is
    // copied to the other four.
    TSectionPage::Retranslate();
    // The table has a hint row for the first user colour only.
    for (TStyledButton* Button : FUserButtons)
        Button->setToolTip(FUserButtons.front()->toolTip());
}

void TColorsSection::ColorClick(TStyledButton& Button)
{
    const int Item = Button.Tag();
    // When StoreShownChoice returns false, nothing is sent, marked or saved.
    if (!StoreShownChoice(Item))
        return;
    // Sent at once, without the power limit of the frame loop's ticks.
    Session().Loop().ApplySolidColor(Button.StateStyle(TButtonState::bsNormal).FillColor);
    // A user item (22..26) passes 0 to FocusChoice, because it has no fixed button.
    FocusChoice(FFixedButtons, Item <= FIXED_COLOR_COUNT ? Item : 0);
    SaveConfig();
}

void TColorsSection::ChangeUserColor(int Slot)
{
    TStyledButton& Button = *FUserButtons[static_cast<std::size_t>(Slot - 1)];
    // The picker opens on the colour the button shows now.
    const std::optional<TColor> Chosen =
        Dialogs().PickColor(window(), Button.StateStyle(TButtonState::bsNormal).FillColor);
    // A cancelled dialog leaves the config, the button and the light as they were.
    if (!Chosen)
        return;
    // This path bypasses StoreShownChoice. The new colour is stored and saved before the button is
    // restyled and the colour is sent.
    Config().CustColors[static_cast<std::size_t>(Slot)] = *Chosen;
    SaveConfig();
    StyleColorButton(Button, *Chosen);
    Session().Loop().ApplySolidColor(*Chosen);
}
