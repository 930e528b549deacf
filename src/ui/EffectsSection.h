#pragma once

#include <array>

#include "ui/SectionPage.h"

// The dynamic effects section: eight effect buttons, the playing one coloured.
class TEffectsSection final : public TSectionPage {
    Q_OBJECT

public:
    static constexpr int EFFECT_COUNT = 8;

    TEffectsSection(TSectionContext Context, QWidget* Body);

    // Plays the stored effect.
    void ShowChoice() override;

private:
    void EffectClick(int Effect);
    // 100 ms frames, effect Index coloured as playing and stored as the effect.
    void ShowEffect(int Index);

    std::array<TStyledButton*, EFFECT_COUNT> FEffectButtons{};
};
