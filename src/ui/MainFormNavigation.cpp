// Choosing a section: first activation, the section buttons, the slide and the hint panel.
#include <QLabel>

#include "engine/OleClock.h"
#include "i18n/Language.h"
#include "session/FrameLoop.h"
#include "settings/AmbientConfig.h"
#include "settings/AppConstants.h"
#include "ui/DpiUtils.h"
#include "ui/MainForm.h"
#include "ui/Shape.h"
#include "ui/StyledButton.h"
#include "ui/Visualizer.h"

namespace {

QString Text(std::string_view Key, std::string_view Default)
{
    return QString::fromStdString(GetText(Key, Default));
}

} // namespace

void TfrmMain::FormActivate()
{
    // FTag goes from 0 to 1 on the first activation, so the setup below runs once; later
    // activations return immediately.
    if (FTag != 0)
        return;
    FTag = 1;
    // Colour buttons are coloured and combo buttons are created before ShowPanel, so section 4 or
    // 5 appears already filled in.
    SetbtnCustColor();
    CreateColorComboButtons();
    SetbtnColorComboCustColor();
    ShowPanel(FConfig.SectionIndex);
    DoSubSection_BtnSet();
    // A stored mode outside 0..2 is ignored, and the visualizer keeps its current mode.
    if (FConfig.VisualizerMode >= 0 && FConfig.VisualizerMode <= 2)
        FVisualizer->FMode = static_cast<TVisualizerMode>(FConfig.VisualizerMode);
}

void TfrmMain::ShowPanel(int Index)
{
    // The body's left edge moves so that column Index lands at PANEL_LEFT. For Index 3 the target
    // is PANEL_LEFT - 2*PANEL_WIDTH, which moves the body left by two panel widths. An
    // out-of-range Index still slides and is still stored.
    StartMoveAnimation(PANEL_LEFT - (Index - 1) * PANEL_WIDTH);
    if (Index >= 1 && Index <= SECTION_COUNT) {
        const std::string Key = "frmMain.Section" + std::to_string(Index);
        // The array is indexed by Index itself, not Index - 1.
        lblSesionCaption->setText(Text(Key, arrSesionCaption[static_cast<std::size_t>(Index)]));
    }
    if (Index == 4)
        UpdateColorComboCaption(-1);
    for (int n = 1; n <= SECTION_COUNT; ++n) {
        auto* Button = Control<TStyledButton>(QStringLiteral("btnSection%1").arg(n));
        if (!Button)
            continue;
        const TButtonColorScheme& Scheme =
            ButtonColorSchemes[n == Index ? SCHEME_SECTION_ACTIVE : SCHEME_SECTION];
        Button->ApplyColorScheme(Scheme, false);
        Button->SetStateColors(TButtonState::bsSelected, Scheme.NormalColor, Scheme.NormalColor);
    }
    FConfig.SectionIndex = Index;
}

void TfrmMain::StartMoveAnimation(int TargetLeft)
{
    // Stopping first means a slide already in progress cannot tick between the restart and the new
    // start.
    FMoveTimer.stop();
    // The slide begins from the body's current x. The timer only runs when Start returns true;
    // otherwise the body stays where it is.
    if (FSlide.Start(pnlBody->x(), DP(TargetLeft, this), DP(1, this),
                     TVisualizer::SystemTickCount()))
        FMoveTimer.start(TSlideAnimation::TIMER_INTERVAL_MS);
}

void TfrmMain::tmrMoveAnimationTimer()
{
    bool Finished = false;
    // Tick works from the body's actual x and the time, and returns the next left edge.
    const int Left = FSlide.Tick(pnlBody->x(), TVisualizer::SystemTickCount(), Finished);
    pnlBody->move(Left, pnlBody->y());
    if (Finished)
        FMoveTimer.stop();
}

void TfrmMain::btnSection2Click(QObject* Sender)
{
    TStyledButton* Button = StyledSender(Sender);
    if (!Button)
        return;
    // The tag is the section number 1..5 given by BuildLeftColumn. ShowPanel stores it in
    // SectionIndex before the save and before the switch below reads it.
    ShowPanel(Button->Tag());
    SaveConfig();
    DoSubSection_BtnSet();
}

void TfrmMain::DoSubSection_BtnSet()
{
    switch (FConfig.SectionIndex) {
    case 1: {
        auto* Button = pnlBody->findChild<TStyledButton*>(
            QStringLiteral("btnSyncMode%1").arg(FConfig.SyncMode), Qt::FindDirectChildrenOnly);
        if (Button) {
            FocusChoice(QStringLiteral("btnSyncMode"), 4, FConfig.SyncMode);
            lblSyncMode->setText(Button->text());
            FSession->Loop().ApplySectionInterval(TSection::scScreen);
        }
        LoadScreens();
        break;
    }
    case 2:
        SetSection2_Btn();
        break;
    case 3:
        ShowEffect(FConfig.SectionSubIndex[3]);
        break;
    case 4:
        FocusChoice(QStringLiteral("btnColorCombo"), COLOR_COMBO_COUNT, FConfig.SectionSubIndex[4]);
        FSession->Loop().ApplyColorScheme(FConfig.SectionSubIndex[4]);
        break;
    case 5:
        FocusChoice(QStringLiteral("btnCustColor"), FIXED_COLOR_BUTTONS,
                    FConfig.SectionSubIndex[5]);
        break;
    default:
        break;
    }
}

void TfrmMain::FocusChoice(const QString& Prefix, int Count, int Index)
{
    // The selected look marks the choice even while the focus is elsewhere.
    TStyledButton* Chosen = nullptr;
    // An Index outside 1..Count deselects every button and leaves the focus where it was.
    for (int n = 1; n <= Count; ++n) {
        auto* Button = pnlBody->findChild<TStyledButton*>(Prefix + QString::number(n),
                                                          Qt::FindDirectChildrenOnly);
        if (!Button)
            continue;
        Button->SetSelected(n == Index);
        if (n == Index)
            Chosen = Button;
    }
    if (Chosen)
        Chosen->setFocus();
}

void TfrmMain::btnSection2MouseEnter(QObject* Sender)
{
    TStyledButton* Button = StyledSender(Sender);
    if (!Button)
        return;
    const int Tag = Button->Tag();
    QString Hint;
    if (Tag >= 1 && Tag <= SECTION_COUNT) {
        static const char* const Defaults[SECTION_COUNT] = {
            "屏幕氛围：实时提取屏幕边缘颜色并同步到灯带，适合观影、游戏和桌面沉浸氛围。",
            "音乐律动：根据音乐节奏、低频和频谱变化驱动灯光，适合听歌、派对和氛围展示。",
            "动态效果：播放内置循环灯效，适合桌面装饰、展示和持续氛围灯效果。",
            "色彩搭配：一键应用预设配色方案，适合快速切换不同风格的灯光主题与桌面氛围。",
            "常用颜色：一键切换整条灯带为常用纯色，支持自定义，适合日常照明、快捷用色。"};
        Hint = Text("frmMain.Hint" + std::to_string(Tag), Defaults[Tag - 1]);
    }
    lblHint->setText(Hint);
    // The button lies in the left column; the panel floats over the window beside it.
    const QPoint TopLeft = Button->mapTo(this, QPoint(0, 0));
    pnlHint->setGeometry(TopLeft.x() + Button->width() + 8, TopLeft.y(), pnlHint->width(),
                         Button->height());
    shp1->setGeometry(0, 0, pnlHint->width(), Button->height());
    // With a tag outside 1..5 the hint stays empty: the panel is moved but not shown.
    if (!Hint.isEmpty()) {
        pnlHint->raise();
        pnlHint->show();
    }
}

void TfrmMain::btnSection2MouseLeave(QObject*)
{
    pnlHint->hide();
}
