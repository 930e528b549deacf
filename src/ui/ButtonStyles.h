#pragma once

#include "settings/Color.h"

class TStyledButton;

// Outline look: the accent as a 2-pixel border on the window colour; hot, selected and
// pressed fill with the accent blended more and more strongly into the window colour.
void ApplyOutlineStyle(TStyledButton& Button, TColor Accent);

// Solid look: filled with the accent; hot is lighter, pressed and selected darker.
void ApplySolidStyle(TStyledButton& Button, TColor Accent);

// Flat icon look: nothing drawn in the normal state; a light veil when hot or pressed.
void ApplyFlatStyle(TStyledButton& Button);
