/*
 * Gives a styled button one of three looks by setting a style for each of its five states, built
 * from the window colour, an accent and InterpolateColor blends of them. Each triple is fill,
 * border colour and border width, as the header's comments read them.
 */
#include "ui/ButtonStyles.h"

#include "engine/ColorMath.h"
#include "ui/StyledButton.h"
#include "ui/UiColors.h"

void ApplyOutlineStyle(TStyledButton& Button, TColor Accent)
{
    // The share rises 0.3, 0.45, 0.6 from hot to selected to pressed, so each stronger state
    // blends further from the window colour toward the accent.
    const auto tint = [Accent](double share) {
        return InterpolateColor(WINDOW_COLOR, Accent, share);
    };
    Button.SetStateStyle(TButtonState::bsNormal, {WINDOW_COLOR, Accent, 2});
    Button.SetStateStyle(TButtonState::bsHot, {tint(0.3), Accent, 2});
    Button.SetStateStyle(TButtonState::bsSelected, {tint(0.45), Accent, 3});
    Button.SetStateStyle(TButtonState::bsPressed, {tint(0.6), Accent, 3});
    Button.SetStateStyle(TButtonState::bsDisabled, {WINDOW_COLOR, Accent, 2});
}

void ApplySolidStyle(TStyledButton& Button, TColor Accent)
{
    const TColor light = InterpolateColor(Accent, 0xFFFFFF, 0.2);
    const TColor dark = InterpolateColor(Accent, 0x000000, 0.2);
    Button.SetStateStyle(TButtonState::bsNormal, {Accent, Accent, 0});
    Button.SetStateStyle(TButtonState::bsHot, {light, light, 0});
    // Selected and pressed share the dark fill; only the white 2-pixel border tells selected
    // apart.
    Button.SetStateStyle(TButtonState::bsSelected, {dark, 0xFFFFFF, 2});
    Button.SetStateStyle(TButtonState::bsPressed, {dark, dark, 0});
    Button.SetStateStyle(TButtonState::bsDisabled, {Accent, Accent, 0});
}

void ApplyFlatStyle(TStyledButton& Button)
{
    const TColor veil = InterpolateColor(WINDOW_COLOR, 0xFFFFFF, 0.12);
    const TColor deep = InterpolateColor(WINDOW_COLOR, 0xFFFFFF, 0.2);
    Button.SetFlat(true);
    Button.SetStateStyle(TButtonState::bsNormal, {WINDOW_COLOR, WINDOW_COLOR, 0});
    Button.SetStateStyle(TButtonState::bsHot, {veil, veil, 0});
    // Selected keeps the normal fill and shows just a 1-pixel veil border.
    Button.SetStateStyle(TButtonState::bsSelected, {WINDOW_COLOR, veil, 1});
    Button.SetStateStyle(TButtonState::bsPressed, {deep, deep, 0});
    Button.SetStateStyle(TButtonState::bsDisabled, {WINDOW_COLOR, WINDOW_COLOR, 0});
}
