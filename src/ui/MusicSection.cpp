/*
 * Builds the music section page: a spectrum view that a visualizer draws from the session's latest
 * levels, two arrows that step the visualizer's drawing mode, and a row of eight mode buttons.
 * Both choices go into the settings and are saved as soon as they change. ShowChoice applies the
 * section's frame interval and marks the stored mode's button.
 */
#include "ui/MusicSection.h"

#include <string>

#include <QPainter>

#include "session/LightSession.h"
#include "settings/AmbientConfig.h"
#include "ui/ButtonStyles.h"
#include "ui/ControlFactory.h"
#include "ui/Icons.h"
#include "ui/PaintBox.h"
#include "ui/QtColor.h"
#include "ui/StyledButton.h"
#include "ui/UiColors.h"
#include "ui/Visualizer.h"
#include "ui/WindowTexts.h"

TMusicSection::TMusicSection(TSectionContext Context, QWidget* Body)
    : TSectionPage(TSection::scMusic, std::move(Context), Body),
      FVisualizer(std::make_unique<TVisualizer>())
{
    // Only stored values 0 to 2 are applied; any other value leaves the visualizer's own starting
    // mode.
    if (Config().VisualizerMode >= 0 && Config().VisualizerMode <= 2)
        FVisualizer->SetMode(static_cast<TVisualizerMode>(Config().VisualizerMode));

    pbSpectrum = new TPaintBox(this);
    pbSpectrum->setObjectName(QStringLiteral("pbSpectrum"));
    pbSpectrum->setGeometry(36, 26, 563, 256);
    // The paint box calls PaintSpectrum on every paint event, so RepaintSpectrum only has to
    // schedule an update.
    pbSpectrum->SetOnPaint(
        [this](QPainter& Canvas, const QRect& ClientRect) { PaintSpectrum(Canvas, ClientRect); });

    auto* Previous = MakeButton(this, QStringLiteral("btnPreviousMode"), 0, QRect(1, 135, 33, 49));
    Previous->setIcon(LoadIcon(ICON_BACK));
    auto* Next = MakeButton(this, QStringLiteral("btnNextMode"), 0, QRect(599, 135, 33, 49));
    Next->setIcon(LoadIcon(ICON_FORWARD));
    for (TStyledButton* Button : {Previous, Next}) {
        Button->setIconSize(QSize(28, 28));
        ApplyFlatStyle(*Button);
    }
    connect(Previous, &QAbstractButton::clicked, this, [this] { StepDrawingMode(false); });
    connect(Next, &QAbstractButton::clicked, this, [this] { StepDrawingMode(true); });

    for (int n = 1; n <= MODE_COUNT; ++n) {
        // Each button sits 71 pixels right of the one before: mode 1 at x 22, mode 8 at x 519.
        // Modes run 1..8 while the array is 0-based.
        auto* Button = MakeButton(this, QStringLiteral("btnMusicEffect%1").arg(n), n,
                                  QRect(22 + 71 * (n - 1), 305, 65, 65));
        Button->setIcon(LoadIcon(MUSIC_MODE_ICONS[static_cast<std::size_t>(n - 1)]));
        Button->setIconSize(QSize(32, 32));
        Button->SetRadius(33);
        ApplyOutlineStyle(*Button, ACCENT_CORAL);
        connect(Button, &QAbstractButton::clicked, this, [this, n] { ModeClick(n); });
        FModeButtons[static_cast<std::size_t>(n - 1)] = Button;
    }
    Retranslate();
}

TMusicSection::~TMusicSection() = default;

void TMusicSection::Retranslate()
{
    TSectionPage::Retranslate();
    // The buttons show icons only: the name of each mode is its tooltip.
    static const char* const MODE_NAMES[MODE_COUNT] = {"低音光晕", "电平表",     "中心绽放",
                                                       "双角上升", "低音光晕 2", "节拍波浪",
                                                       "节拍脉动", "彩虹节拍"};
    // The table key is built from the mode number, for example Msg.UxMusicMode3 for the third
    // button, with the built-in name as the fallback.
    for (int n = 1; n <= MODE_COUNT; ++n)
        FModeButtons[static_cast<std::size_t>(n - 1)]->setToolTip(
            TableText("Msg.UxMusicMode" + std::to_string(n), MODE_NAMES[n - 1]));
}

void TMusicSection::ShowChoice()
{
    Session().Loop().ApplySectionInterval(TSection::scMusic);
    // The music section's entry is SectionSubIndex index 2; a stored number outside 1..8 leaves
    // every button up.
    for (int n = 1; n <= MODE_COUNT; ++n)
        FModeButtons[static_cast<std::size_t>(n - 1)]->SetShownDown(n ==
                                                                    Config().SectionSubIndex[2]);
}

void TMusicSection::RepaintSpectrum()
{
    pbSpectrum->update();
}

void TMusicSection::ModeClick(int Mode)
{
    // When StoreShownChoice returns false the click stops here: nothing is saved or shown again.
    if (!StoreShownChoice(Mode))
        return;
    SaveConfig();
    ShowChoice();
}

void TMusicSection::StepDrawingMode(bool Forward)
{
    if (Forward)
        FVisualizer->NextMode();
    else
        FVisualizer->PreviousMode();
    // The mode reached after the step is stored, so the constructor's check restores it on the
    // next start.
    Config().VisualizerMode = static_cast<std::int32_t>(FVisualizer->Mode());
    SaveConfig();
    pbSpectrum->update();
}

void TMusicSection::PaintSpectrum(QPainter& Canvas, const QRect& ClientRect)
{
    // Without levels from the session, the view is cleared to the window colour and the no-audio
    // text is drawn 10 pixels in from the top left.
    if (const std::optional<TAudioSpectrum> Levels = Session().SpectrumLevels()) {
        FVisualizer->Draw(Canvas, ClientRect, *Levels);
        return;
    }
    Canvas.fillRect(ClientRect, ToQColor(WINDOW_COLOR));
    Canvas.setPen(Qt::white);
    Canvas.setFont(font());
    Canvas.drawText(ClientRect.adjusted(10, 10, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                    TableText("Msg.NoAudioDevice", "未检测到音频输入设备"));
}
