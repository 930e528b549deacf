// Sections 1 to 3: monitor and sync speed, the spectrum view and music modes, the effects.
#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include "i18n/Language.h"
#include "session/FrameLoop.h"
#include "settings/AmbientConfig.h"
#include "ui/MainForm.h"
#include "ui/PaintBox.h"
#include "ui/QtColor.h"
#include "ui/StyledButton.h"
#include "ui/UiColors.h"
#include "ui/Visualizer.h"

void TfrmMain::btnSyncMode1Click(QObject* Sender)
{
    TStyledButton* Button = StyledSender(Sender);
    if (!Button)
        return;
    // Tags outside 1..4 are clamped to the nearest end of the range.
    FConfig.SyncMode = std::clamp(Button->Tag(), 1, 4);
    SaveConfig();
    FSession->Loop().ApplySectionInterval(TSection::scScreen);
    // The label takes the button's own caption, so it follows whatever language the button
    // currently shows.
    lblSyncMode->setText(Button->text());
    FocusChoice(QStringLiteral("btnSyncMode"), 4, FConfig.SyncMode);
}

void TfrmMain::RefreshSyncModeLabel()
{
    // The label shows the chosen speed's caption in the current language.
    auto* Button = pnlBody->findChild<TStyledButton*>(
        QStringLiteral("btnSyncMode%1").arg(FConfig.SyncMode), Qt::FindDirectChildrenOnly);
    // If SyncMode has no matching button, the label is cleared.
    lblSyncMode->setText(Button ? Button->text() : QString());
}

void TfrmMain::LoadScreens()
{
    const std::size_t Count = MonitorRects().size();
    // With exactly one monitor there is nothing to choose, so the chooser is hidden. With zero
    // monitors it is shown empty, and the count check below skips the selection.
    if (Count == 1) {
        lblScreens->hide();
        cbbScreens->hide();
        return;
    }
    lblScreens->show();
    cbbScreens->show();
    cbbScreens->clear();
    const QString Format = QString::fromStdString(GetText("Msg.Monitor", "显示器 %d"));
    for (std::size_t k = 1; k <= Count; ++k) {
        QString Entry = Format;
        // Each "%d" in the localised format is replaced by the 1-based monitor number, so two
        // monitors give two entries numbered 1 and 2.
        Entry.replace(QStringLiteral("%d"), QString::number(k));
        cbbScreens->addItem(Entry);
    }
    const int Stored = FConfig.DefaultScreen;
    if (cbbScreens->count() > 0)
        cbbScreens->setCurrentIndex(Stored >= 0 && Stored < cbbScreens->count() ? Stored : 0);
}

void TfrmMain::cbbScreensChange()
{
    // This is connected to activated, which fires only on a user choice, so the setCurrentIndex
    // call in LoadScreens does not save back here.
    FConfig.DefaultScreen = cbbScreens->currentIndex();
    SaveConfig();
}

void TfrmMain::btnPreviousModeClick()
{
    FVisualizer->PreviousMode();
    // The mode is read back from the visualizer after it cycles, so the stored value is whatever
    // PreviousMode or NextMode produced.
    FConfig.VisualizerMode = static_cast<std::int32_t>(FVisualizer->FMode);
    SaveConfig();
    PaintBox1->update();
}

void TfrmMain::btnNextModeClick()
{
    FVisualizer->NextMode();
    FConfig.VisualizerMode = static_cast<std::int32_t>(FVisualizer->FMode);
    SaveConfig();
    PaintBox1->update();
}

void TfrmMain::PaintBox1Paint(QPainter& Canvas, const QRect& ClientRect)
{
    // With no spectrum available, the box is painted in the window colour with a localised message
    // instead.
    if (const std::optional<TAudioSpectrum> Levels = FSession->SpectrumLevels()) {
        FVisualizer->Draw(Canvas, ClientRect, *Levels);
        return;
    }
    Canvas.fillRect(ClientRect, ToQColor(WINDOW_COLOR));
    Canvas.setPen(Qt::white);
    Canvas.setFont(font());
    Canvas.drawText(ClientRect.adjusted(10, 10, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                    QString::fromStdString(GetText("Msg.NoAudioDevice", "未检测到音频输入设备")));
}

void TfrmMain::SetSection2_Btn()
{
    FSession->Loop().ApplySectionInterval(TSection::scMusic);
    for (int n = 1; n <= MUSIC_MODE_COUNT; ++n)
        if (auto* Button = Control<TStyledButton>(QStringLiteral("btnMusicEffect%1").arg(n)))
            Button->SetShownDown(n == FConfig.SectionSubIndex[2]);
}

void TfrmMain::btnMusicEffect1Click(QObject* Sender)
{
    TStyledButton* Button = StyledSender(Sender);
    // The guard keeps SectionIndex within 0..6 before it is used as an array index.
    if (!Button || FConfig.SectionIndex < 0 || FConfig.SectionIndex > 6)
        return;
    FConfig.SectionSubIndex[static_cast<std::size_t>(FConfig.SectionIndex)] = Button->Tag();
    SaveConfig();
    SetSection2_Btn();
}

void TfrmMain::ShowEffect(int Index)
{
    FSession->Loop().ApplySectionInterval(TSection::scEffects);
    for (int n = 1; n <= EFFECT_COUNT; ++n) {
        auto* Button = Control<TStyledButton>(QStringLiteral("btnEffect%1").arg(n));
        if (!Button)
            continue;
        const TButtonColorScheme& Scheme =
            ButtonColorSchemes[n == Index ? SCHEME_EFFECT_ACTIVE : SCHEME_EFFECT];
        Button->ApplyColorScheme(Scheme, true);
        Button->SetStateColors(TButtonState::bsSelected, Scheme.NormalColor,
                               Scheme.NormalBorderColor);
    }
    // ShowEffect runs before SaveConfig in btnEffect1Click, so the new EffectIndex is included in
    // that save.
    FConfig.EffectIndex = Index;
}

void TfrmMain::btnEffect1Click(QObject* Sender)
{
    TStyledButton* Button = StyledSender(Sender);
    // Tags above EFFECT_COUNT are ignored, and nothing is stored for them.
    if (!Button || Button->Tag() > EFFECT_COUNT || FConfig.SectionIndex < 0 ||
        FConfig.SectionIndex > 6)
        return;
    FConfig.SectionSubIndex[static_cast<std::size_t>(FConfig.SectionIndex)] = Button->Tag();
    ShowEffect(Button->Tag());
    SaveConfig();
}
