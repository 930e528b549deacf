/*
 * Builds the dynamic effects page: eight buttons in two rows of four, tagged 1..8, each with its
 * icon above its caption. A click stores the effect as the section's choice. When that succeeds,
 * ShowEffect sets the loop's frame interval for this section, gives the chosen button the active
 * scheme and the others the normal one, and writes the index to EffectIndex. The config is then
 * saved. ShowChoice replays the stored index from SectionSubIndex[3] without saving.
 */
#include "ui/EffectsSection.h"

#include "session/LightSession.h"
#include "settings/AmbientConfig.h"
#include "ui/ButtonColorSchemes.h"
#include "ui/ControlFactory.h"
#include "ui/Icons.h"
#include "ui/StyledButton.h"

namespace {

// Effect captions as designed (the table translates them), in effect order.
const char* const EFFECT_CAPTIONS[TEffectsSection::EFFECT_COUNT] = {
    "彩虹效果", "海洋波浪", "呼吸彩光", "晨曦", "流光闪动", "击杀闪光", "技能冷却", "血色警报"};
// Two rows of four buttons.
constexpr int EFFECT_LEFTS[4] = {18, 169, 316, 467};
constexpr int EFFECT_TOPS[2] = {24, 125};

} // namespace

TEffectsSection::TEffectsSection(TSectionContext Context, QWidget* Body)
    : TSectionPage(TSection::scEffects, std::move(Context), Body)
{
    for (int n = 1; n <= EFFECT_COUNT; ++n) {
        // For example, n = 6 gives row 1, column 1, at (169, 125).
        const int Row = (n - 1) / 4;
        const int Column = (n - 1) % 4;
        auto* Button = MakeButton(this, QStringLiteral("btnEffect%1").arg(n), n,
                                  QRect(EFFECT_LEFTS[Column], EFFECT_TOPS[Row], 137, 92), 13);
        Button->setText(QString::fromUtf8(EFFECT_CAPTIONS[n - 1]));
        Button->setIcon(LoadIcon(EFFECT_ICONS[static_cast<std::size_t>(n - 1)]));
        Button->setIconSize(QSize(32, 32));
        Button->SetRadius(18);
        Button->SetIconPosition(TIconPosition::ipTop);
        Button->SetImageMargins(QMargins(0, 20, 0, -20));
        for (auto State : {TButtonState::bsNormal, TButtonState::bsHot, TButtonState::bsPressed,
                           TButtonState::bsSelected})
            Button->SetBorderWidth(State, 2);
        Button->ApplyColorScheme(ButtonColorSchemes[SCHEME_EFFECT], true);
        // The selected state takes the normal colours, so only the active scheme marks the playing
        // effect.
        Button->SetStateColors(TButtonState::bsSelected,
                               ButtonColorSchemes[SCHEME_EFFECT].NormalColor,
                               ButtonColorSchemes[SCHEME_EFFECT].NormalBorderColor);
        // n is captured by value, so each lambda keeps its own effect number.
        connect(Button, &QAbstractButton::clicked, this, [this, n] { EffectClick(n); });
        FEffectButtons[static_cast<std::size_t>(n - 1)] = Button;
    }
}

void TEffectsSection::ShowChoice()
{
    ShowEffect(Config().SectionSubIndex[3]);
}

void TEffectsSection::EffectClick(int Effect)
{
    if (!StoreShownChoice(Effect))
        return;
    ShowEffect(Effect);
    SaveConfig();
}

void TEffectsSection::ShowEffect(int Index)
{
    Session().Loop().ApplySectionInterval(TSection::scEffects);
    // An Index outside 1..8, such as 0, leaves every button in the normal scheme.
    for (int n = 1; n <= EFFECT_COUNT; ++n) {
        TStyledButton& Button = *FEffectButtons[static_cast<std::size_t>(n - 1)];
        const TButtonColorScheme& Scheme =
            ButtonColorSchemes[n == Index ? SCHEME_EFFECT_ACTIVE : SCHEME_EFFECT];
        Button.ApplyColorScheme(Scheme, true);
        Button.SetStateColors(TButtonState::bsSelected, Scheme.NormalColor,
                              Scheme.NormalBorderColor);
    }
    // This is stored from ShowChoice as well. Only EffectClick saves the config, and it does so
    // after this call.
    Config().EffectIndex = Index;
}
