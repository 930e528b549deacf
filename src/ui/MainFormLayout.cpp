// The window frame: top strip, left column, title, icon buttons, body and hint panel.
#include <QAction>
#include <QLabel>
#include <QMenu>

#include "session/FrameLoop.h"
#include "ui/ButtonStyles.h"
#include "ui/ColorFlowBar.h"
#include "ui/ControlFactory.h"
#include "ui/DpiUtils.h"
#include "ui/Icons.h"
#include "ui/MainForm.h"
#include "ui/QtColor.h"
#include "ui/Shape.h"
#include "ui/StyledButton.h"
#include "ui/UiColors.h"
#include "ui/UiFonts.h"

#ifndef HALOVANE_VERSION
#define HALOVANE_VERSION "0.0.0"
#endif

namespace {

constexpr int LEFT_WIDTH = 254;
constexpr int TOP_STRIP_HEIGHT = 2;
constexpr int SECTION_BUTTON_LEFT = 14;
constexpr int SECTION_BUTTON_TOP = 188;
constexpr int SECTION_BUTTON_PITCH = 50;
constexpr int ICON_BUTTON_TOP = 8;

// Section button captions as designed (the table translates them).
const char* const SECTION_CAPTIONS[SECTION_COUNT] = {"屏幕氛围  ", "音乐律动  ", "动态效果  ",
                                                     "色彩搭配  ", "自定义颜色"};

QPixmap DevicePicture(const char* Path)
{
    return LoadIcon(Path).pixmap(QSize(150, 112));
}

} // namespace

// Sets up the whole window in a fixed order: shared UI resources first, so that LoadIcon and the
// fonts below can use them. Then each child's creation order sets its stacking, because later
// siblings paint above earlier ones. The body comes before the left column, and the caption, icon
// buttons and hint panel come after both, so they sit above the sliding body. The timer is only
// configured here; StartMoveAnimation starts it.
void TfrmMain::BuildWindow()
{
    InitUiResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Halovane屏幕氛围增强版"));
    setWindowIcon(LoadIcon(ICON_PROGRAM));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The window size is fixed, and the layout below uses hard-coded pixel rectangles that assume
    // these dimensions.
    setFixedSize(DP(FORM_WIDTH, this), DP(FORM_HEIGHT, this));
    setFont(UiFont(19));
    PaintDark(this);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    // The two-pixel strip spans the full form width, and the flow bar fills it exactly.
    pnlTop->setGeometry(0, 0, FORM_WIDTH, TOP_STRIP_HEIGHT);
    ColorFlowBar1 = new TColorFlowBar(pnlTop);
    ColorFlowBar1->setObjectName(QStringLiteral("ColorFlowBar1"));
    ColorFlowBar1->setGeometry(0, 0, FORM_WIDTH, TOP_STRIP_HEIGHT);
    ColorFlowBar1->SetSpeed(20);
    ColorFlowBar1->SetDirection(TFlowDirection::fdLeftToRight);

    // The body first, so the left column lies above the part that has slid out of view.
    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    // The body is SECTION_COUNT panels wide and is clipped by the window. Only the column whose
    // left edge currently sits at PANEL_LEFT is in view; ShowPanel moves the body to change which
    // column that is.
    pnlBody->setGeometry(DP(PANEL_LEFT, this), BODY_TOP, SECTION_COUNT * PANEL_WIDTH, BODY_HEIGHT);
    PaintDark(pnlBody);
    // Every section builder places its controls directly on pnlBody, using x values that run
    // across all five columns.
    BuildSection1();
    BuildSection2();
    BuildSection3();
    BuildSection4();
    BuildSection5();

    BuildLeftColumn();

    lblSesionCaption =
        MakeLabel(this, QStringLiteral("lblSesionCaption"), QString::fromUtf8("屏幕氛围"),
                  QRect(269, 23, 420, 28), 19, ACCENT_TEXT_COLOR, true);
    // The caption starts with the first section's text; ShowPanel replaces it each time a section
    // is chosen.
    lblSesionCaption->setFont(TitleFont(19));

    // Must run before BuildLanguageMenu, because this call sets styldspdbtnLanguage by looking the
    // language button up by name.
    BuildTopButtons();
    BuildLanguageMenu();
    BuildHintPanel();

    // The string literals join at compile time, so the default gives "v0.0.0".
    auto* Version = MakeLabel(this, QStringLiteral("lblVer"), QStringLiteral("v" HALOVANE_VERSION),
                              QRect(700, 511, 190, 20), 12, STATUS_GREY);
    Version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    FMoveTimer.setObjectName(QStringLiteral("tmrMoveAnimation"));
    FMoveTimer.setInterval(TSlideAnimation::TIMER_INTERVAL_MS);
    // Each timeout advances the body's slide by one step; tmrMoveAnimationTimer stops the timer
    // once the slide reports it has finished.
    connect(&FMoveTimer, &QTimer::timeout, this, [this] { tmrMoveAnimationTimer(); });
}

void TfrmMain::BuildLeftColumn()
{
    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    // The column is FORM_HEIGHT minus two pixels tall and starts just below the colour strip, so
    // it does not cover it.
    pnlLeft->setGeometry(0, TOP_STRIP_HEIGHT, LEFT_WIDTH, FORM_HEIGHT - TOP_STRIP_HEIGHT);
    PaintDark(pnlLeft);
    // Child positions below are in window coordinates; the column starts under the strip.
    const int Y0 = TOP_STRIP_HEIGHT;

    imgOnline = new QLabel(pnlLeft);
    imgOnline->setObjectName(QStringLiteral("imgOnline"));
    imgOnline->setPixmap(DevicePicture(ICON_DEVICE_ONLINE));
    // The online and offline pictures share one rectangle and stack on top of each other. The
    // 150x112 size matches the size DevicePicture renders, so the picture is not scaled again.
    imgOnline->setGeometry(52, 20 - Y0, 150, 112);
    imgOffline = new QLabel(pnlLeft);
    imgOffline->setObjectName(QStringLiteral("imgOffline"));
    imgOffline->setPixmap(DevicePicture(ICON_DEVICE_OFFLINE));
    imgOffline->setGeometry(52, 20 - Y0, 150, 112);
    imgIndicator = new QLabel(pnlLeft);
    imgIndicator->setObjectName(QStringLiteral("imgIndicator"));
    imgIndicator->setPixmap(LoadIcon(ICON_INDICATOR).pixmap(QSize(16, 16)));
    imgIndicator->setGeometry(206, 24 - Y0, 16, 16);
    // The indicator starts hidden.
    imgIndicator->hide();

    btnDeviceState =
        MakeButton(pnlLeft, QStringLiteral("btnDeviceState"), 0, QRect(27, 140 - Y0, 200, 34), 14);
    btnDeviceState->setText(QString::fromUtf8("设备关闭，点击打开"));
    btnDeviceState->SetRadius(17);
    btnDeviceState->SetStateStyle(TButtonState::bsNormal, {WINDOW_COLOR, STATUS_GREY, 1});
    btnDeviceState->SetStateStyle(TButtonState::bsHot, {0x3A2A28, 0xFFFFFF, 1});
    btnDeviceState->SetStateStyle(TButtonState::bsPressed, {0x4A3A38, 0xFFFFFF, 1});
    btnDeviceState->SetStateStyle(TButtonState::bsSelected, {WINDOW_COLOR, STATUS_GREY, 1});
    btnDeviceState->SetFontColor(STATUS_LIGHT_GREY);
    btnDeviceState->setFocusPolicy(Qt::NoFocus);
    // A click always calls SwitchLightOn, whatever caption the button shows.
    connect(btnDeviceState, &QAbstractButton::clicked, this, [this] { FSession->SwitchLightOn(); });

    // The tag n is the section number that btnSection2Click passes to ShowPanel. The buttons are
    // 50 px apart: n=3 gives 188 + 100 - 2 = 286 inside the column, which is y 288 in the window.
    for (int n = 1; n <= SECTION_COUNT; ++n) {
        auto* Button =
            MakeButton(pnlLeft, QStringLiteral("btnSection%1").arg(n), n,
                       QRect(SECTION_BUTTON_LEFT,
                             SECTION_BUTTON_TOP + SECTION_BUTTON_PITCH * (n - 1) - Y0, 229, 44),
                       19);
        Button->setText(QString::fromUtf8(SECTION_CAPTIONS[n - 1]));
        // SECTION_ICONS and SECTION_CAPTIONS are both indexed from zero, so n - 1.
        Button->setIcon(LoadIcon(SECTION_ICONS[static_cast<std::size_t>(n - 1)]));
        Button->setIconSize(QSize(26, 26));
        Button->SetRadius(20);
        Button->SetIconPosition(TIconPosition::ipLeft);
        Button->SetImageMargins(QMargins(50, 0, -55, 0));
        Button->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Button->ApplyColorScheme(ButtonColorSchemes[SCHEME_SECTION], false);
        // Until ShowPanel recolours the buttons, the selected state uses the normal colour of
        // scheme 0 for both of its colours.
        Button->SetStateColors(TButtonState::bsSelected, ButtonColorSchemes[0].NormalColor,
                               ButtonColorSchemes[0].NormalColor);
        Button->setFocusPolicy(Qt::NoFocus);
        // Each lambda captures its own Button, so the shared handlers receive the button that
        // raised the signal.
        connect(Button, &QAbstractButton::clicked, this,
                [this, Button] { btnSection2Click(Button); });
        connect(Button, &TStyledButton::MouseEntered, this,
                [this, Button] { btnSection2MouseEnter(Button); });
        connect(Button, &TStyledButton::MouseLeft, this,
                [this, Button] { btnSection2MouseLeave(Button); });
    }

    MakeLabel(pnlLeft, QStringLiteral("lblSnLabel"), QString::fromUtf8("设备序列号:"),
              QRect(14, 452 - Y0, 110, 20), 13, STATUS_GREY);
    // The serial and IP values start empty; only their captions have text at build time.
    lblSn = MakeLabel(pnlLeft, QStringLiteral("lblSn"), QString(), QRect(124, 452 - Y0, 128, 20),
                      13, STATUS_GREY);
    MakeLabel(pnlLeft, QStringLiteral("lblDeviceIp"), QString::fromUtf8("IP 地址:"),
              QRect(14, 478 - Y0, 110, 20), 13, STATUS_GREY);
    lblIP = MakeLabel(pnlLeft, QStringLiteral("lblIP"), QString(), QRect(124, 478 - Y0, 128, 20),
                      13, STATUS_GREY);
    // The controller's ID and address come from the network: shown as they are, never as markup.
    lblSn->setTextFormat(Qt::PlainText);
    lblIP->setTextFormat(Qt::PlainText);
}

void TfrmMain::BuildTopButtons()
{
    struct TIconButton {
        const char* Name;
        const char* Icon;
        int Left;
    };
    // The Left values step by about 40 px. The names must match the names used in Bindings below
    // exactly, because the buttons are found again by name.
    static constexpr TIconButton Buttons[] = {
        {"btnBindDevice", ICON_BIND_DEVICE, 704}, {"styldspdbtnLanguage", ICON_LANGUAGE, 744},
        {"StyledSpeedButton1", ICON_HELP, 783},   {"btnConfig", ICON_SETTINGS, 823},
        {"btnShutdown", ICON_LIGHT_OFF, 865},
    };
    for (const TIconButton& B : Buttons) {
        // The tag is 0 because these buttons are told apart by name, not by tag.
        auto* Button = MakeButton(this, QString::fromLatin1(B.Name), 0,
                                  QRect(B.Left, ICON_BUTTON_TOP, 35, 34));
        Button->setIcon(LoadIcon(B.Icon));
        Button->setIconSize(QSize(22, 22));
        Button->SetRadius(6);
        ApplyFlatStyle(*Button);
        Button->setFocusPolicy(Qt::NoFocus);
    }

    // The actions carry the captions that the translation walk keeps current; the buttons
    // show them as hints.
    const auto MakeAction = [this](const char* Name, const char* Caption) {
        auto* Action = new QAction(QString::fromUtf8(Caption), this);
        Action->setObjectName(QString::fromLatin1(Name));
        return Action;
    };
    QAction* actBindDevice = MakeAction("actBindDevice", "绑定设备");
    QAction* actConfig = MakeAction("actConfig", "软件设置");
    QAction* actShutdown = MakeAction("actShutdown", "关闭灯光");
    QAction* actHelp = MakeAction("actHelp", "合作联系");
    QAction* actLanguage = MakeAction("actLanguage", "Language");
    connect(actBindDevice, &QAction::triggered, this, [this] { emit BindDeviceRequested(); });
    connect(actConfig, &QAction::triggered, this, [this] { emit ConfigRequested(); });
    // Unlike btnDeviceState, this action toggles the light rather than switching it on.
    connect(actShutdown, &QAction::triggered, this, [this] { FSession->ToggleLight(); });
    connect(actHelp, &QAction::triggered, this, [this] { StyledSpeedButton1Click(); });
    connect(actLanguage, &QAction::triggered, this, [this] { actLanguageExecute(); });

    const std::pair<const char*, QAction*> Bindings[] = {
        {"btnBindDevice", actBindDevice}, {"styldspdbtnLanguage", actLanguage},
        {"StyledSpeedButton1", actHelp},  {"btnConfig", actConfig},
        {"btnShutdown", actShutdown},
    };
    // This runs after the loop above, so every named button already exists when Control looks it
    // up. A button's click simply triggers its paired action.
    for (const auto& [Name, Action] : Bindings) {
        auto* Button = Control<TStyledButton>(QString::fromLatin1(Name));
        connect(Button, &QAbstractButton::clicked, Action, &QAction::trigger);
    }
    styldspdbtnLanguage = Control<TStyledButton>(QStringLiteral("styldspdbtnLanguage"));
}

void TfrmMain::BuildHintPanel()
{
    pnlHint = new QWidget(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    // Only the size is set here. btnSection2MouseEnter sets the position, and the height, on each
    // hover.
    pnlHint->resize(641, 41);
    PaintDark(pnlHint);
    // The floating panel lets the mouse pass through to the body controls it covers, so it never
    // blocks a click there.
    pnlHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    shp1 = new TShape(pnlHint);
    shp1->setObjectName(QStringLiteral("shp1"));
    shp1->setGeometry(0, 0, 641, 41);
    shp1->SetPenColor(0x804000);
    // The label starts empty; btnSection2MouseEnter fills it with the hovered section's hint.
    lblHint = MakeLabel(pnlHint, QStringLiteral("lblHint"), QString(), QRect(13, 9, 620, 24), 13);
    lblHint->setFont(TitleFont(13, false));
    pnlHint->hide();
}
