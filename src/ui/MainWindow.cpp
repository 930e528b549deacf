#include "ui/MainWindow.h"

#include <exception>
#include <initializer_list>

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>

#include "base/TickCount.h"
#include "i18n/Language.h"
#include "session/LightSession.h"
#include "settings/AmbientConfig.h"
#include "ui/ButtonColorSchemes.h"
#include "ui/ButtonStyles.h"
#include "ui/ColorFlowBar.h"
#include "ui/ColorsSection.h"
#include "ui/ControlFactory.h"
#include "ui/DeviceStatusPanel.h"
#include "ui/DpiUtils.h"
#include "ui/EffectsSection.h"
#include "ui/Icons.h"
#include "ui/MainLayout.h"
#include "ui/MusicSection.h"
#include "ui/SchemesSection.h"
#include "ui/ScreenFit.h"
#include "ui/ScreenSection.h"
#include "ui/Shape.h"
#include "ui/StyledButton.h"
#include "ui/ToolkitMonitors.h"
#include "ui/ToolkitTranslation.h"
#include "ui/TrayController.h"
#include "ui/UiColors.h"
#include "ui/UiFonts.h"
#include "ui/Visualizer.h"
#include "ui/WindowTexts.h"

#ifndef HALOVANE_WEB_HOST
#define HALOVANE_WEB_HOST "www.example.com"
#endif

using namespace MainLayout;

namespace {

// The message a second start of the program sends to the running one.
const QString ACTIVATE_MESSAGE = QStringLiteral("HALO_ACTIVATE");

// Section button captions as designed (the table translates them).
const char* const SECTION_CAPTIONS[SECTION_COUNT] = {"屏幕氛围  ", "音乐律动  ", "动态效果  ",
                                                     "色彩搭配  ", "自定义颜色"};
// The icon's left edge in a section button: close to the rounded end, so the caption beside
// it has room for the longer words of a wide desktop face.
constexpr int SECTION_ICON_LEFT = 30;
// What each section does, shown beside its button under the mouse.
const char* const SECTION_HINTS[SECTION_COUNT] = {
    "屏幕氛围：实时提取屏幕边缘颜色并同步到灯带，适合观影、游戏和桌面沉浸氛围。",
    "音乐律动：根据音乐节奏、低频和频谱变化驱动灯光，适合听歌、派对和氛围展示。",
    "动态效果：播放内置循环灯效，适合桌面装饰、展示和持续氛围灯效果。",
    "色彩搭配：一键应用预设配色方案，适合快速切换不同风格的灯光主题与桌面氛围。",
    "常用颜色：一键切换整条灯带为常用纯色，支持自定义，适合日常照明、快捷用色。"};

// Language menu item names (their rows in the text table) in the order of the languages.
const char* const LANGUAGE_ITEM_NAMES[LANGUAGE_COUNT] = {"N9",  "English1", "N10", "N11", "N12",
                                                         "N13", "N14",      "N15", "N16"};

// A page of the product's web site; the query ends in the current language's code.
QString WebPage(const char* PathAndQuery)
{
    return QStringLiteral("https://" HALOVANE_WEB_HOST) + QString::fromLatin1(PathAndQuery) +
           QString::fromUtf8(GetLanguageCode().data(),
                             static_cast<qsizetype>(GetLanguageCode().size()));
}

QString LanguageName(std::size_t Language)
{
    return QString::fromUtf8(LANG_NAMES[Language].data(),
                             static_cast<qsizetype>(LANG_NAMES[Language].size()));
}

std::size_t SectionSlot(TSection Section)
{
    return static_cast<std::size_t>(SectionNumber(Section) - 1);
}

} // namespace

TMainWindowServices::TMainWindowServices(TAmbientConfig& AppConfig,
                                         std::unique_ptr<TLightSession> LightSession)
    : Config(AppConfig), Session(std::move(LightSession))
{
}

TMainWindow::TMainWindow(TMainWindowServices Services, QWidget* Parent)
    : QWidget(Parent), FConfig(Services.Config), FSession(std::move(Services.Session)),
      FDialogs(WithDefaultDialogs(std::move(Services.Dialogs)))
{
    InitUiResources();
    setObjectName(QString::fromLatin1(MAIN_WINDOW_NAME));
    setWindowTitle(QStringLiteral("Halovane屏幕氛围增强版"));
    setWindowIcon(LoadIcon(ICON_PROGRAM));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DP(FORM_WIDTH, this), DP(FORM_HEIGHT, this));
    setFont(UiFont(19));
    PaintDark(this);
    // The stored language first: the parts made now show their texts in it.
    ApplyLanguage(LanguageFromOrdinal(FConfig.Language), FConfig);
    FToolkitTexts = std::make_unique<TToolkitTranslation>();
    FToolkitTexts->Apply(CurrentLanguage());

    BuildTopStrip();
    // The body first, so the left column lies above the part that has slid out of view.
    BuildBody(FDialogs,
              Services.Monitors ? std::move(Services.Monitors) : CachedToolkitMonitors(this));
    BuildLeftColumn();
    lblSectionCaption =
        MakeLabel(this, QStringLiteral("lblSectionCaption"), QString::fromUtf8("屏幕氛围"),
                  QRect(269, 23, 420, 28), 19, ACCENT_TEXT_COLOR, true);
    lblSectionCaption->setFont(TitleFont(19));

    FSetup = new TSetupActions(*this, FConfig, *FSession, FDialogs, std::move(Services.Setup),
                               SetupHooks());
    BuildTopButtons();
    OrderTabChain();
    BuildLanguageMenu();
    BuildHintPanel();
    FSlideTimer.setObjectName(QStringLiteral("tmrMoveAnimation"));
    FSlideTimer.setInterval(TSlideAnimation::TIMER_INTERVAL_MS);
    connect(&FSlideTimer, &QTimer::timeout, this, [this] { SlideStep(); });
    BuildTray(std::move(Services.HotKey), std::move(Services.ShowNotice));

    StartSession(Services.ReportAudioFailure);
    Retranslate();
    CheckLanguageItem(FConfig.Language);
    // The window itself is shown by its owner once it exists, unless the program starts
    // silent; the tray icon is there either way. The owner then starts the update check and
    // registers the hot key.
    FTray->ShowIcon();
    FScreen->LoadScreens();
}

TMainWindow::~TMainWindow()
{
    // The global key goes back first, so no press arrives while the rest is freed.
    FTray.reset();
    FFrameTimer.stop();
    FSlideTimer.stop();
    try {
        FSession->Stop();
    } catch (const std::exception&) {
        // Nothing more can be done while the window goes away.
    }
}

TSetupHooks TMainWindow::SetupHooks()
{
    TSetupHooks Hooks;
    // The program's hooks are read when they are needed, so it may set them after creation.
    Hooks.HotKeyChanged = [this] {
        if (OnHotkeyChanged)
            OnHotkeyChanged();
        else
            FTray->RegisterHotKey();
    };
    Hooks.ShowTrayTip = [this](const QString& Title, const QString& Text) {
        if (OnShowTrayTip)
            OnShowTrayTip(Title, Text);
        else
            FTray->ShowTip(Title, Text);
    };
    Hooks.Quit = [this] {
        FFrameTimer.stop();
        if (OnQuitRequested)
            OnQuitRequested();
        else
            QCoreApplication::exit(0);
    };
    return Hooks;
}

void TMainWindow::BuildTray(std::unique_ptr<IHotKeyBackend> HotKey,
                            std::function<void(const QString& Text)> ShowNotice)
{
    TTrayCommands Commands;
    Commands.ShowWindow = [this] { ShowFromTrayClick(); };
    Commands.Contact = [this] { ContactClick(); };
    Commands.ToggleLight = [this] { FSession->ToggleLight(); };
    Commands.BindAction = FSetup->BindAction();
    Commands.ConfigAction = FSetup->ConfigAction();
    Commands.UpgradeAction = FSetup->UpgradeAction();
    FTray = std::make_unique<TTrayController>(*this, FConfig, std::move(Commands),
                                              std::move(HotKey), std::move(ShowNotice));
}

void TMainWindow::BuildTopStrip()
{
    auto* pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(0, 0, FORM_WIDTH, TOP_STRIP_HEIGHT);
    FColorFlowBar = new TColorFlowBar(pnlTop);
    FColorFlowBar->setObjectName(QStringLiteral("barColorFlow"));
    FColorFlowBar->setGeometry(0, 0, FORM_WIDTH, TOP_STRIP_HEIGHT);
    FColorFlowBar->SetSpeed(20);
    FColorFlowBar->SetDirection(TFlowDirection::fdLeftToRight);
}

void TMainWindow::BuildBody(TWindowDialogs& Dialogs,
                            std::function<std::vector<TMonitorRect>()> Monitors)
{
    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    pnlBody->setGeometry(DP(PANEL_LEFT, this), BODY_TOP, SECTION_COUNT * PANEL_WIDTH, BODY_HEIGHT);
    PaintDark(pnlBody);

    const TSectionContext Context{FConfig, *FSession, Dialogs, [this] { SaveConfig(); }};
    FScreen = new TScreenSection(Context, std::move(Monitors), pnlBody);
    FMusic = new TMusicSection(Context, pnlBody);
    FPages = {FScreen, FMusic, new TEffectsSection(Context, pnlBody),
              new TSchemesSection(Context, pnlBody), new TColorsSection(Context, pnlBody)};
    for (TSectionPage* Page : FPages)
        connect(Page, &TSectionPage::CaptionChanged, this,
                [this](const QString& Caption) { lblSectionCaption->setText(Caption); });
}

void TMainWindow::BuildLeftColumn()
{
    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setGeometry(0, TOP_STRIP_HEIGHT, LEFT_WIDTH, FORM_HEIGHT - TOP_STRIP_HEIGHT);
    PaintDark(pnlLeft);

    FStatus = new TDeviceStatusPanel(pnlLeft);
    connect(FStatus, &TDeviceStatusPanel::StateButtonClicked, this,
            [this] { FSession->SwitchLightOn(); });
    // FSetup is made after the column: looked up when the click comes.
    connect(FStatus, &TDeviceStatusPanel::BindClicked, this,
            [this] { FSetup->BindAction()->trigger(); });

    for (int n = 1; n <= SECTION_COUNT; ++n) {
        const TSection Section = *SectionFromNumber(n);
        auto* Button = MakeButton(pnlLeft, QStringLiteral("btnSection%1").arg(n), n,
                                  QRect(SECTION_BUTTON_LEFT,
                                        SECTION_BUTTON_TOP + SECTION_BUTTON_PITCH * (n - 1),
                                        SECTION_BUTTON_WIDTH, SECTION_BUTTON_HEIGHT),
                                  19);
        Button->setText(QString::fromUtf8(SECTION_CAPTIONS[n - 1]));
        Button->setIcon(LoadIcon(SECTION_ICONS[static_cast<std::size_t>(n - 1)]));
        Button->setIconSize(QSize(26, 26));
        Button->SetRadius(20);
        Button->SetIconPosition(TIconPosition::ipLeft);
        Button->SetImageMargins(QMargins(SECTION_ICON_LEFT, 0, 0, 0));
        Button->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Button->ApplyColorScheme(ButtonColorSchemes[SCHEME_SECTION], false);
        Button->SetStateColors(TButtonState::bsSelected, ButtonColorSchemes[0].NormalColor,
                               ButtonColorSchemes[0].NormalColor);
        connect(Button, &QAbstractButton::clicked, this,
                [this, Section] { SectionButtonClick(Section); });
        connect(Button, &TStyledButton::MouseEntered, this,
                [this, Section] { SectionButtonEnter(Section); });
        connect(Button, &TStyledButton::MouseLeft, this, [this] { pnlHint->hide(); });
        FSectionButtons[SectionSlot(Section)] = Button;
    }
}

void TMainWindow::BuildTopButtons()
{
    const auto MakeAction = [this](const char* Name, const char* Caption) {
        auto* Action = new QAction(QString::fromUtf8(Caption), this);
        Action->setObjectName(QString::fromLatin1(Name));
        return Action;
    };
    actShutdown = MakeAction("actShutdown", "关闭灯光");
    actHelp = MakeAction("actHelp", "帮助");
    actLanguage = MakeAction("actLanguage", "Language");
    connect(actShutdown, &QAction::triggered, this, [this] { FSession->ToggleLight(); });
    connect(actHelp, &QAction::triggered, this, [this] { HelpClick(); });
    connect(actLanguage, &QAction::triggered, this, [this] { LanguageClick(); });

    // Each icon button runs its action; the action's caption is the button's hint.
    struct TIconButton {
        const char* Name;
        const char* Icon;
        int Left;
        QAction* Action;
    };
    const TIconButton Buttons[] = {
        {"btnBindDevice", ICON_BIND_DEVICE, 704, FSetup->BindAction()},
        {"btnLanguage", ICON_LANGUAGE, 744, actLanguage},
        {"btnHelp", ICON_HELP, 783, actHelp},
        {"btnConfig", ICON_SETTINGS, 823, FSetup->ConfigAction()},
        {"btnShutdown", ICON_LIGHT_OFF, 865, actShutdown},
    };
    for (const TIconButton& B : Buttons) {
        auto* Button = MakeButton(this, QString::fromLatin1(B.Name), 0,
                                  QRect(B.Left, ICON_BUTTON_TOP, 35, 34));
        Button->setIcon(LoadIcon(B.Icon));
        Button->setIconSize(QSize(22, 22));
        Button->SetRadius(6);
        ApplyFlatStyle(*Button);
        connect(Button, &QAbstractButton::clicked, B.Action, &QAction::trigger);
        if (B.Action == actLanguage)
            btnLanguage = Button; // its hint is the current language's name
        else
            FIconHints.emplace_back(Button, B.Action);
        FIconButtons.push_back(Button);
    }
}

void TMainWindow::OrderTabChain()
{
    // As the eye reads the window: the icon row, the left column from the status button down
    // through the section buttons, then the section on screen (its page was made first, so it
    // follows the chain's end round to its start).
    std::vector<QWidget*> Chain(FIconButtons.begin(), FIconButtons.end());
    Chain.push_back(FStatus->StateButton());
    Chain.insert(Chain.end(), FSectionButtons.begin(), FSectionButtons.end());
    // Reached by Tab only: a mouse click leaves the focus with the section's choice.
    for (QWidget* Control : Chain)
        Control->setFocusPolicy(Qt::TabFocus);
    for (std::size_t i = 1; i < Chain.size(); ++i)
        setTabOrder(Chain[i - 1], Chain[i]);
}

void TMainWindow::BuildLanguageMenu()
{
    pmLanguage = new QMenu(this);
    pmLanguage->setObjectName(QStringLiteral("pmLanguage"));
    // One language at a time: checking one item clears the others.
    auto* Choice = new QActionGroup(pmLanguage);
    Choice->setExclusive(true);
    for (std::size_t i = 0; i < LANGUAGE_COUNT; ++i) {
        auto* Item = new QAction(LanguageName(i), pmLanguage);
        Item->setObjectName(QString::fromLatin1(LANGUAGE_ITEM_NAMES[i]));
        Item->setCheckable(true);
        Item->setActionGroup(Choice);
        const int Language = static_cast<int>(i);
        connect(Item, &QAction::triggered, this, [this, Language] { ChangeLanguage(Language); });
        pmLanguage->addAction(Item);
        FLanguageItems.push_back(Item);
    }
}

void TMainWindow::BuildHintPanel()
{
    pnlHint = new QWidget(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->resize(641, 41);
    PaintDark(pnlHint);
    pnlHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpHint = new TShape(pnlHint);
    shpHint->setObjectName(QStringLiteral("shpHint"));
    shpHint->setGeometry(0, 0, 641, 41);
    shpHint->SetPenColor(0x804000);
    lblHint = MakeLabel(pnlHint, QStringLiteral("lblHint"), QString(), QRect(13, 9, 620, 24), 13);
    lblHint->setFont(TitleFont(13, false));
    pnlHint->hide();
}

void TMainWindow::StartSession(const std::function<void(const QString&)>& ReportAudioFailure)
{
    TFrameLoopEvents Events;
    // Called on the receive thread: only queue the inbox's processing to this thread.
    Events.Wake = [this] {
        QMetaObject::invokeMethod(
            this, [this] { FSession->ProcessInbox(); }, Qt::QueuedConnection);
    };
    Events.StatusChanged = [this](const TDeviceStatusView& View) { FStatus->Show(View); };
    Events.IndicatorFlash = [this] { FStatus->FlashIndicator(); };
    Events.AddressReceived = [this](const std::string& Address) { FStatus->ShowAddress(Address); };
    Events.SpectrumUpdated = [this](const TAudioSpectrum&) { FMusic->RepaintSpectrum(); };
    Events.IntervalChanged = [this](std::uint32_t Ms) { SetFrameInterval(Ms); };
    Events.MonitorChoice = [this] { return FScreen->MonitorChoice(); };
    const TLightSessionStart Started = FSession->Start(std::move(Events));
    // No endpoint: the window still comes up; frames are computed but not sent.
    if (!Started.EndpointError.empty())
        FDialogs.ShowMessage(this, QString::fromStdString(Started.EndpointError));
    if (!Started.AudioStarted && ReportAudioFailure)
        ReportAudioFailure(TableText("Msg.AudioInitFailed",
                                     "初始化音频设备失败，请确认系统有启用扬声器或播放声音。"));

    // The saved section's pace from the start, also when the window stays hidden (a silent
    // start shows no section until the user opens the window).
    if (const std::optional<TSection> Saved = SectionFromNumber(FConfig.SectionIndex))
        FSession->Loop().ApplySectionInterval(*Saved);
    FFrameTimer.setObjectName(QStringLiteral("tmrFrame"));
    FFrameTimer.setTimerType(Qt::PreciseTimer);
    FFrameTimer.setInterval(static_cast<int>(FSession->Loop().Interval()));
    connect(&FFrameTimer, &QTimer::timeout, this, [this] {
        FSession->Tick();
        FScreen->FollowCapture(); // the capture's state may change in a grab or between ticks
    });
    FFrameTimer.start();

    FStatus->ShowDeviceId(FConfig.DeviceID);
    FSession->Loop().ShowDeviceStatus();
}

void TMainWindow::showEvent(QShowEvent* Event)
{
    const bool First = !FActivated;
    FActivated = true;
    // Centred on its screen the first time it appears.
    if (First && !parentWidget())
        if (const QScreen* Screen = screen())
            move(Screen->availableGeometry().center() - rect().center());
    // On a small screen the window stays inside it and its contents scroll.
    if (!parentWidget())
        KeepInsideScreen(*this);
    QWidget::showEvent(Event);
    if (First) {
        ShowSection(FConfig.SectionIndex);
        ShowSectionChoice();
    }
}

void TMainWindow::closeEvent(QCloseEvent* Event)
{
    // The close box, Alt+F4 and the system menu only hide the window; the light goes on.
    Event->ignore();
    hide();
    FTray->ShowIcon();
}

bool TMainWindow::AppMessage(const QString& Message)
{
    if (Message.trimmed() != ACTIVATE_MESSAGE)
        return false;
    ShowFromTrayClick();
    return true;
}

void TMainWindow::ShowFromTrayClick()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    update();
}

TSectionPage& TMainWindow::Page(TSection Section) const
{
    return *FPages[SectionSlot(Section)];
}

void TMainWindow::ShowSection(int Number)
{
    FConfig.SectionIndex = Number;
    StartSlide(PANEL_LEFT - (Number - 1) * PANEL_WIDTH);
    const std::optional<TSection> Shown = SectionFromNumber(Number);
    if (Shown)
        lblSectionCaption->setText(Page(*Shown).Caption());
    for (int n = 1; n <= SECTION_COUNT; ++n) {
        TStyledButton& Button = *FSectionButtons[static_cast<std::size_t>(n - 1)];
        const TButtonColorScheme& Scheme =
            ButtonColorSchemes[n == Number ? SCHEME_SECTION_ACTIVE : SCHEME_SECTION];
        Button.ApplyColorScheme(Scheme, false);
        Button.SetStateColors(TButtonState::bsSelected, Scheme.NormalColor, Scheme.NormalColor);
    }
}

void TMainWindow::ShowSectionChoice()
{
    if (const std::optional<TSection> Shown = SectionFromNumber(FConfig.SectionIndex))
        Page(*Shown).ShowChoice();
}

void TMainWindow::SectionButtonClick(TSection Section)
{
    TStyledButton& Button = *FSectionButtons[SectionSlot(Section)];
    const bool FromKeyboard = Button.FocusRingShown();
    ShowSection(SectionNumber(Section));
    SaveConfig();
    ShowSectionChoice();
    // The section's choice takes the focus; from the keyboard the focus stays in the column.
    if (FromKeyboard)
        Button.setFocus(Qt::TabFocusReason);
}

void TMainWindow::SectionButtonEnter(TSection Section)
{
    const std::size_t Slot = SectionSlot(Section);
    const QString Hint = TableText("frmMain.Hint" + std::to_string(Slot + 1), SECTION_HINTS[Slot]);
    lblHint->setText(Hint);
    // The button lies in the left column; the panel floats over the window beside it.
    const TStyledButton& Button = *FSectionButtons[Slot];
    const QPoint TopLeft = Button.mapTo(pnlHint->parentWidget(), QPoint(0, 0));
    pnlHint->setGeometry(TopLeft.x() + Button.width() + 8, TopLeft.y(), pnlHint->width(),
                         Button.height());
    shpHint->setGeometry(0, 0, pnlHint->width(), Button.height());
    if (!Hint.isEmpty()) {
        pnlHint->raise();
        pnlHint->show();
    }
}

void TMainWindow::StartSlide(int TargetLeft)
{
    FSlideTimer.stop();
    if (FSlide.Start(pnlBody->x(), DP(TargetLeft, this), DP(1, this), TickCount32())) {
        // Every page passes through the view while the body slides.
        for (TSectionPage* Page : FPages)
            Page->show();
        FSlideTimer.start(TSlideAnimation::TIMER_INTERVAL_MS);
    } else {
        HidePagesOutOfView();
    }
}

void TMainWindow::HidePagesOutOfView()
{
    // Hidden pages are out of the Tab chain: the keyboard never reaches a control off-screen.
    for (TSectionPage* Page : FPages)
        Page->setVisible(SectionNumber(Page->Section()) == FConfig.SectionIndex);
}

void TMainWindow::SlideStep()
{
    bool Finished = false;
    const int Left = FSlide.Tick(pnlBody->x(), TickCount32(), Finished);
    pnlBody->move(Left, pnlBody->y());
    if (Finished) {
        FSlideTimer.stop();
        HidePagesOutOfView();
    }
}

void TMainWindow::HelpClick()
{
    OpenWebPage(WebPage("/halovane.html?lang="));
}

void TMainWindow::ContactClick()
{
    OpenWebPage(WebPage("/me.html?lang="));
}

void TMainWindow::OpenWebPage(const QString& Url)
{
    // Without a browser the user still learns where the page is.
    if (!FDialogs.OpenUrl(Url))
        FDialogs.ShowMessage(
            this, TableText("Msg.UxPageNotOpened", "无法打开网页，请在浏览器中打开这个地址：") +
                      u'\n' + Url);
}

void TMainWindow::LanguageClick()
{
    pmLanguage->popup(btnLanguage->mapToGlobal(QPoint(0, btnLanguage->height())));
}

void TMainWindow::ChangeLanguage(int Language)
{
    ApplyLanguage(LanguageFromOrdinal(Language), FConfig);
    FToolkitTexts->Apply(CurrentLanguage());
    ApplyUiFamilies(*this);
    FConfig.Language = Language;
    SaveConfig();
    Retranslate();
    CheckLanguageItem(Language);
}

void TMainWindow::CheckLanguageItem(int Language)
{
    for (std::size_t i = 0; i < FLanguageItems.size(); ++i)
        FLanguageItems[i]->setChecked(static_cast<int>(i) == Language);
}

void TMainWindow::Retranslate()
{
    setWindowTitle(
        TableText(std::string(MAIN_WINDOW_NAME) + ".Caption", windowTitle().toStdString()));
    for (TStyledButton* Button : FSectionButtons)
        TranslateWindowPart(Button);
    for (QObject* Own :
         std::initializer_list<QObject*>{lblSectionCaption, actShutdown, actHelp, actLanguage})
        TranslateWindowPart(Own);
    FStatus->Retranslate();
    for (TSectionPage* Page : FPages)
        Page->Retranslate();
    FSetup->Retranslate();
    FTray->Retranslate();

    FSession->Loop().ShowDeviceStatus();
    if (const std::optional<TSection> Shown = SectionFromNumber(FConfig.SectionIndex))
        lblSectionCaption->setText(Page(*Shown).Caption());
    RefreshIconHints();
}

void TMainWindow::RefreshIconHints()
{
    for (const auto& [Button, Action] : FIconHints)
        Button->setToolTip(Action->text());
    const auto Language = static_cast<std::size_t>(CurrentLanguage());
    if (Language < LANGUAGE_COUNT)
        btnLanguage->setToolTip(LanguageName(Language));
}

void TMainWindow::SaveConfig()
{
    try {
        FConfig.Save();
    } catch (const std::exception& E) {
        // The choice stays in effect for this run; the user learns that it was not stored.
        FDialogs.ShowMessage(this, QString::fromUtf8(E.what()));
    }
}

void TMainWindow::SetFrameInterval(std::uint32_t Milliseconds)
{
    if (FFrameTimer.interval() != static_cast<int>(Milliseconds))
        FFrameTimer.setInterval(static_cast<int>(Milliseconds));
}
