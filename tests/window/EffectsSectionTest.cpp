// The dynamic effects section: the playing effect's button is coloured and stored.
#include "WindowFixture.h"

#include "ui/ButtonColorSchemes.h"
#include "ui/EffectsSection.h"

// Starts with effect 1 stored as playing and then clicks effect 5, so passing shows that the
// highlight moved rather than stayed where it was.
TEST_F(WindowTest, EffectButtonsColourThePlayingEffectAndSave)
{
    Open("[Display]\nSectionIndex=3\nSectionSubIndex_3=1\nEffectIndex=1");
    Button(QStringLiteral("btnEffect5"))->click();
    const TAmbientConfig S = Saved();
    EXPECT_EQ(S.SectionSubIndex[3], 5);
    EXPECT_EQ(S.EffectIndex, 5);
    // Every effect button is checked, not just the clicked one, so effect 1 must fall back to the
    // plain scheme.
    for (int n = 1; n <= TEffectsSection::EFFECT_COUNT; ++n) {
        const auto& Scheme = ButtonColorSchemes[n == 5 ? SCHEME_EFFECT_ACTIVE : SCHEME_EFFECT];
        const auto* B = Button(QStringLiteral("btnEffect%1").arg(n));
        EXPECT_EQ(B->StateStyle(TButtonState::bsNormal).FillColor, Scheme.NormalColor) << n;
        EXPECT_EQ(B->StateStyle(TButtonState::bsHot).BorderColor, Scheme.HotBorderColor) << n;
    }
}
