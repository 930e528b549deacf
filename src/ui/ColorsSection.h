#pragma once

#include <array>

#include "settings/Color.h"
#include "ui/SectionPage.h"

// The common colours section: 21 fixed colours and five of the user's own, which a right click
// changes.
class TColorsSection final : public TSectionPage {
    Q_OBJECT

public:
    static constexpr int FIXED_COLOR_COUNT = 21;
    static constexpr int USER_COLOR_COUNT = 5;

    TColorsSection(TSectionContext Context, QWidget* Body);

    // The stored colour marked.
    void ShowChoice() override;
    // The user colours share the first one's hint.
    void Retranslate() override;

private:
    // A click on colour item Item (1..21 fixed, 22..26 the user's) in Button.
    void ColorClick(TStyledButton& Button);
    // A right click (or the menu key) on user colour Slot (1..5) asks for a new colour.
    void ChangeUserColor(int Slot);

    std::array<TStyledButton*, FIXED_COLOR_COUNT> FFixedButtons{};
    std::array<TStyledButton*, USER_COLOR_COUNT> FUserButtons{};
};
