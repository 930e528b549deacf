/*
 * Runs the three-step binding wizard. The step pages sit side by side on one wide body panel that
 * slides left by one panel width per step, under numbered circles that show progress. Step two
 * broadcasts a discovery request every 500 ms through a UDP endpoint on a random port. Answers
 * arrive on the endpoint's receive thread, go through OnPacket into the reply inbox, and reach
 * TDeviceSearch on the UI thread through a queued TakeReplies. Search ticks turn new entries into
 * device buttons and toggle the error panel. Binding saves the pick and slides to step three;
 * TfrmAddController offers a direct path there.
 */
#include "dialogs/FrmBindDevice.h"

#include <chrono>
#include <random>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "base/TickCount.h"
#include "devicelink/CommUDP.h"
#include "devicelink/Protocol.h"
#include "dialogs/CentreOnScreen.h"
#include "dialogs/WebAddress.h"
#include "engine/OleClock.h"
#include "i18n/Language.h"
#include "ports/FirewallRepair.h"
#include "settings/AmbientConfig.h"
#include "ui/ButtonStyles.h"
#include "ui/DpiUtils.h"
#include "ui/Icons.h"
#include "ui/QtColor.h"
#include "ui/ScreenFit.h"
#include "ui/StyledButton.h"
#include "ui/TranslateForm.h"
#include "ui/UiFonts.h"

using BindWizardLayout::BtnColorArray;
using BindWizardLayout::PANEL_WIDTH;

namespace {

constexpr TColor FORM_COLOR = 0x2F1A19;
constexpr TColor TEXT_COLOR = 0xE6E6E6;
constexpr TColor HINT_COLOR = 0xC6C6C6;
constexpr TColor WARN_COLOR = 0x00D7FF; // yellow
constexpr TColor ERROR_PANEL_COLOR = 0x3A2523;
constexpr TColor ACCENT = 0xFF6363;

// Endpoint ports are drawn from 10082 to 11081 (first plus 0..999), with at most five tries.
constexpr std::uint16_t WIZARD_PORT_FIRST = 10082;
constexpr int WIZARD_PORT_COUNT = 1000;
constexpr int WIZARD_PORT_ATTEMPTS = 5;

// The body fills the window below the step header: 120 + 386 = 506, the window's design height.
constexpr int BODY_TOP = 120;
constexpr int BODY_HEIGHT = 386;

constexpr const char* PICTURE_STEP1 = ":/icons/device-online.svg";
constexpr const char* PICTURE_DONE = ":/icons/sparkles.svg";
constexpr const char* PICTURE_DEVICE = ":/icons/device-online.svg";

// Sets both text roles, so labels and text-entry widgets alike take the colour.
void SetTextColor(QWidget* W, TColor Color)
{
    QPalette P = W->palette();
    P.setColor(QPalette::WindowText, ToQColor(Color));
    P.setColor(QPalette::Text, ToQColor(Color));
    W->setPalette(P);
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W,
                  int H, TColor Color = TEXT_COLOR)
{
    auto* L = new QLabel(Caption, Parent);
    L->setObjectName(QString::fromLatin1(Name));
    L->setGeometry(DP(X), DP(Y), DP(W), DP(H));
    SetTextColor(L, Color);
    return L;
}

void SetPixelFont(QWidget* W, int Px, bool Bold)
{
    QFont F = W->font();
    F.setPixelSize(DP(Px));
    F.setBold(Bold);
    W->setFont(F);
}

TStyledButton* MakeActionButton(QWidget* Parent, const char* Name, const QString& Caption,
                                const char* Icon, int X, int Y, int W, int H, bool Solid)
{
    auto* B = new TStyledButton(Parent);
    B->setObjectName(QString::fromLatin1(Name));
    B->setText(Caption);
    B->setGeometry(DP(X), DP(Y), DP(W), DP(H));
    if (Solid)
        ApplySolidStyle(*B, ACCENT);
    else
        ApplyOutlineStyle(*B, ACCENT);
    // A radius of half the design height gives fully rounded ends: a height of 42 gives 21.
    B->SetRadius(DP(H / 2));
    if (Icon) {
        B->setIcon(LoadIcon(Icon));
        B->setIconSize(QSize(DP(20), DP(20)));
        B->SetIconPosition(TIconPosition::ipLeft);
        B->SetImageMargins(QMargins(DP(16), 0, DP(8), 0));
    }
    return B;
}

QLabel* MakePicture(QWidget* Parent, const char* Icon, int X, int Y, int Size)
{
    auto* L = new QLabel(Parent);
    L->setGeometry(DP(X), DP(Y), DP(Size), DP(Size));
    L->setPixmap(LoadIcon(Icon).pixmap(DP(Size), DP(Size)));
    L->setAlignment(Qt::AlignCenter);
    return L;
}

} // namespace

TfrmBindDevice::TfrmBindDevice(TAmbientConfig& Config, IFirewallRepair& Firewall, QWidget* Parent,
                               TBroadcastScope Scope)
    : QDialog(Parent), FConfig(Config), FFirewall(Firewall), FScope(std::move(Scope))
{
    // The widgets must exist before FormCreate styles, translates and positions them.
    BuildWindow();
    FormCreate();
}

TfrmBindDevice::~TfrmBindDevice()
{
    // The receive thread ends before anything it could reach goes away.
    if (FComm)
        FComm->Stop();
    FComm.reset();
}

void TfrmBindDevice::showEvent(QShowEvent* Event)
{
    KeepInsideScreen(*this);
    QDialog::showEvent(Event);
}

QString TfrmBindDevice::Text(const char* Key, const char* Default) const
{
    return QString::fromStdString(GetText(Key, Default));
}

void TfrmBindDevice::FormCreate()
{
    // The wizard opens at step one with the search clock already running; the start button
    // restarts it.
    FCurStep = 1;
    FSearch.Start(TickCount32());
    // A styling failure leaves the default look, and the window still opens.
    try {
        SetStyle();
    } catch (const std::exception&) {
    }
    try {
        CreateUdp();
    } catch (const std::exception&) {
        FComm.reset(); // no endpoint: the wizard runs and sends nothing
    }
    try {
        // The interface language is normally current already; switching saves the settings.
        const std::int32_t Lang = FConfig.Language;
        // A stored index outside the language table is ignored, and nothing happens when it
        // already matches the current language.
        if (Lang >= 0 && static_cast<std::size_t>(Lang) < LANGUAGE_COUNT &&
            static_cast<std::int32_t>(CurrentLanguage()) != Lang)
            ApplyLanguage(static_cast<TLanguageType>(Lang), FConfig);
    } catch (const std::exception&) {
    }
    // Translation runs after the language is settled, so the captions come out in the chosen
    // language.
    TranslateForm(this);
    // The body starts at x 0, which shows step one.
    pnlBody->move(0, pnlBody->y());
}

void TfrmBindDevice::CreateUdp()
{
    // Seeded from the steady clock, so each wizard tends to draw a different port.
    std::mt19937 Random(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> Offset(0, WIZARD_PORT_COUNT - 1);
    // A port of the range that happens to be taken is no reason to search without an
    // endpoint: a few other random ports are tried before giving up.
    std::unique_ptr<TCommUDP> Endpoint;
    // Only runtime_error counts as a taken port. The fifth such failure is rethrown to FormCreate,
    // which then runs without an endpoint; any other exception leaves at once.
    for (int Attempt = 0; !Endpoint; ++Attempt) {
        const auto Port = static_cast<std::uint16_t>(WIZARD_PORT_FIRST + Offset(Random));
        try {
            Endpoint = std::make_unique<TCommUDP>(Port, FScope);
        } catch (const std::runtime_error&) {
            if (Attempt + 1 >= WIZARD_PORT_ATTEMPTS)
                throw;
        }
    }
    // The handler is set before Start, so no answer arrives without one; it runs on the endpoint's
    // receive thread.
    Endpoint->OnPacketReceived = [this](const TProtocolPacket& Packet, const std::string& FromIP) {
        OnPacket(Packet, FromIP);
    };
    Endpoint->Start();
    // FComm holds an endpoint only once it has started.
    FComm = std::move(Endpoint);
}

std::uint16_t TfrmBindDevice::EndpointPort() const noexcept
{
    // 0 means the wizard has no endpoint.
    return FComm ? FComm->Port() : 0;
}

int TfrmBindDevice::BodyLeft() const
{
    return pnlBody->x();
}

bool TfrmBindDevice::ErrorPanelShown() const
{
    // isVisibleTo ignores whether the dialog itself is on screen, so the result also holds before
    // the first show.
    return pnlError->isVisibleTo(this);
}

void TfrmBindDevice::BuildWindow()
{
    setObjectName(QStringLiteral("frmBindDevice"));
    setWindowTitle(QStringLiteral("绑定设备"));
    setFixedSize(DP(800), DP(506));
    setSizeGripEnabled(false);
    QPalette P = palette();
    P.setColor(QPalette::Window, ToQColor(FORM_COLOR));
    P.setColor(QPalette::WindowText, ToQColor(TEXT_COLOR));
    setPalette(P);
    setAutoFillBackground(true);
    setFont(UiFont(DP(12)));
    CentreOnScreen(*this);

    // Step circles joined by a thin line, labels beneath.
    auto* Line = new QFrame(this);
    // The line runs from the first circle's centre to the last's: 40 + 21 = 61, and 61 + 675 = 736
    // = 715 + 21.
    Line->setGeometry(DP(61), DP(44), DP(675), DP(2));
    Line->setAutoFillBackground(true);
    QPalette LP = Line->palette();
    LP.setColor(QPalette::Window, ToQColor(BtnColorArray[0]));
    Line->setPalette(LP);
    constexpr std::array<int, 3> StepX{40, 352, 715};
    constexpr std::array<const char*, 3> StepLabels{"设备准备", "搜索设备", "绑定完成"};
    for (int k = 0; k < 3; ++k) {
        auto* B = new TStyledButton(this);
        B->setObjectName(QStringLiteral("btnSteps%1").arg(k + 1));
        B->setText(QString::number(k + 1));
        B->setGeometry(DP(StepX[k]), DP(24), DP(42), DP(42));
        B->SetRadius(DP(21));
        // Tags 1..3 match the step numbers.
        B->SetTag(k + 1);
        B->SetFontColor(0xFFFFFF);
        for (const TButtonState S : {TButtonState::bsNormal, TButtonState::bsHot,
                                     TButtonState::bsPressed, TButtonState::bsSelected})
            B->SetBorderWidth(S, 0);
        B->setFocusPolicy(Qt::NoFocus);
        SetPixelFont(B, 16, true);
        btnSteps[k] = B;
        // Each 160-wide label starts 59 left of its circle, which centres it under the 42-wide
        // circle: 352 - 59 = 293, and its centre 373 equals 352 + 21.
        auto* L = MakeLabel(this, "", QString::fromUtf8(StepLabels[k]), StepX[k] - 59, 72, 160, 24,
                            BtnColorArray[3]);
        L->setObjectName(QStringLiteral("lblSteps%1").arg(k + 1));
        L->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        lblSteps[k] = L;
    }
    // The middle label sits under the middle circle; keep the outer ones inside the window.
    lblSteps[0]->move(DP(0), lblSteps[0]->y());
    // Label 1 would start at 40 - 59 = -19; 122 wide from 0, it centres on 61. Label 3 runs from
    // 675 to the right edge at 800, so its centre, 737.5, sits near the circle's 736.
    lblSteps[0]->setFixedWidth(DP(122));
    lblSteps[2]->setFixedWidth(DP(800 - 675));
    lblSteps[2]->move(DP(675), lblSteps[2]->y());

    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    // The three step pages sit side by side on this panel; moving it left by PANEL_WIDTH per step
    // brings the next page into view.
    pnlBody->setGeometry(DP(0), DP(BODY_TOP), DP(3 * PANEL_WIDTH), DP(BODY_HEIGHT));
    BuildStep1(pnlBody);
    BuildStep2(pnlBody);
    BuildStep3(pnlBody);

    FSearchTimer = new QTimer(this);
    // Each tick broadcasts a discovery request, then updates the buttons and the error panel.
    FSearchTimer->setInterval(500);
    connect(FSearchTimer, &QTimer::timeout, this, &TfrmBindDevice::SearchTimerTick);
    tmrMoveAnimation = new QTimer(this);
    // Its interval is set when an animation starts.
    connect(tmrMoveAnimation, &QTimer::timeout, this, &TfrmBindDevice::tmrMoveAnimationTimer);
}

void TfrmBindDevice::BuildStep1(QWidget* Body)
{
    MakePicture(Body, PICTURE_STEP1, 40, 40, 170);
    auto* Cap1 =
        MakeLabel(Body, "lblStep1Cap1", QStringLiteral("第一步:设备准备"), 240, 0, 540, 30);
    SetPixelFont(Cap1, 18, true);
    MakeLabel(Body, "lblStep1Cap2", QStringLiteral("请确保您已完成以下操作:"), 240, 36, 540, 24);
    static constexpr std::array<const char*, 6> Hints{
        "1. 接通氛围灯设备电源",
        "2. 使用手机连接设备的Wi-Fi热点（名称以AAA_WiFi开头）",
        "3. 连接后手机会自动弹出配置页面，或者在浏览器中输入http://192.168.3.1",
        "4. 在配置页面中，输入您的家庭Wi-Fi名称及密码，并点击\"保存并连接\"按钮",
        "5. 配置成功后，页面会显示\"已连接到XXX Wi-Fi\"",
        "详细信息，您可以点击下方\"观看视频教程\"按钮，查看教程。",
    };
    // Hint labels stack 40 apart from y 70: the sixth starts at 270 and ends at 308, above the
    // buttons at 326.
    for (std::size_t i = 0; i < Hints.size(); ++i) {
        const std::string Name = "lblStep1Hint" + std::to_string(i + 1);
        auto* L = MakeLabel(Body, Name.c_str(), QString::fromUtf8(Hints[i]), 240,
                            70 + 40 * static_cast<int>(i), 540, 38, HINT_COLOR);
        L->setWordWrap(true);
    }
    btnTutorialVideo =
        MakeActionButton(Body, "StyledGraphicButton2", QStringLiteral("看看视频教程"), ICON_FORWARD,
                         240, 326, 200, 42, false);
    connect(btnTutorialVideo, &QAbstractButton::clicked, this, &TfrmBindDevice::TutorialVideoClick);
    btnStartSearch = MakeActionButton(Body, "btnStartSearch", QStringLiteral("开始搜索设备"),
                                      ":/icons/target.svg", 560, 326, 200, 42, true);
    connect(btnStartSearch, &QAbstractButton::clicked, this, &TfrmBindDevice::btnStartSearchClick);
    btnOtherController =
        MakeActionButton(Body, "btnOtherController", QStringLiteral("添加其他控制器"), nullptr, 20,
                         326, 200, 42, false);
    connect(btnOtherController, &QAbstractButton::clicked, this,
            &TfrmBindDevice::btnOtherControllerClick);
    // Kept per step so FocusCurrentStep can make only the visible step's controls focusable; the
    // first enabled one in this list takes the focus on step one.
    FStepControls[0] = {btnOtherController, btnTutorialVideo, btnStartSearch};
}

void TfrmBindDevice::btnOtherControllerClick()
{
    std::optional<TStreamBinding> Binding;
    // A set AskOtherController replaces the dialog, so this path can run without a modal window.
    if (AskOtherController) {
        Binding = AskOtherController(this);
    } else {
        TfrmAddController Ask(MakeWledInfo, MakeControllerFinder, this);
        if (Ask.exec() == QDialog::Accepted)
            Binding = Ask.Binding();
    }
    if (!Binding)
        return;
    // When applying the binding fails, the error is shown and the wizard stays on step one.
    try {
        ApplyStreamBinding(FConfig, *Binding);
    } catch (const std::exception& E) {
        Messages.Error(this, Text("Msg.WarnTitle", "错误"), QString::fromStdString(E.what()));
        return;
    }
    // Search is skipped: step three is reached straight from step one, with the protocol name in
    // the serial field and the host in the address field.
    FSearchTimer->stop();
    const char* Labels[] = {"", "DDP", "WLED", "E1.31"};
    lblSn->setText(QString::fromLatin1(Labels[static_cast<int>(Binding->Protocol)]));
    lblIP->setText(QString::fromStdString(Binding->Host));
    StartMoveAnimation(-2 * PANEL_WIDTH);
    FCurStep = 3;
    SetStyle();
}

void TfrmBindDevice::BuildStep2(QWidget* Body)
{
    lblSearching = MakeLabel(Body, "Label1", QStringLiteral("正在搜索设备..."), 840, 0, 700, 30);
    SetPixelFont(lblSearching, 16, true);

    // The error panel lies over the area where device buttons appear and stays hidden until the
    // time-out.
    pnlError = new QFrame(Body);
    pnlError->setObjectName(QStringLiteral("pnlError"));
    pnlError->setGeometry(DP(822), DP(34), DP(764), DP(217));
    pnlError->setAutoFillBackground(true);
    QPalette EP = pnlError->palette();
    EP.setColor(QPalette::Window, ToQColor(ERROR_PANEL_COLOR));
    pnlError->setPalette(EP);
    auto* Title =
        MakeLabel(pnlError, "lblErrTitle", QStringLiteral("⚠  未搜索到设备，请检查以下可能原因："),
                  16, 10, 730, 26);
    SetPixelFont(Title, 14, true);
    MakeLabel(pnlError, "lblErrReason1", QStringLiteral("1.  设备尚未完成 WiFi 配置，请先完成配网"),
              16, 42, 730, 24, HINT_COLOR);
    MakeLabel(pnlError, "lblErrReason2", QStringLiteral("2.  设备所在 WiFi 与本机不在同一局域网"),
              16, 68, 730, 24, HINT_COLOR);
    lblErrorLocalIP1 = MakeLabel(pnlError, "lblErrorLocalIP1", QStringLiteral("3.  本机 IP："), 16,
                                 94, 120, 24, HINT_COLOR);
    lblErrorLocalIP = MakeLabel(pnlError, "lblErrorLocalIP", QStringLiteral("正在获取IP"), 136, 94,
                                610, 24, HINT_COLOR);
    auto* Check = MakeLabel(
        pnlError, "Label2",
        QStringLiteral("检查这个IP和灯带IP前三段是否是一致，如果不一致说明不在同一网络中"), 36, 120,
        710, 24, WARN_COLOR);
    Check->setWordWrap(true);
    MakeLabel(pnlError, "lblErrReason4",
              QStringLiteral("4.  Windows 防火墙可能拦截了 UDP 广播数据包"), 16, 146, 730, 24,
              HINT_COLOR);
    btnFixFirewall = new QPushButton(QStringLiteral("修复防火墙规则"), pnlError);
    btnFixFirewall->setObjectName(QStringLiteral("btnFixFirewall"));
    btnFixFirewall->setGeometry(DP(560), DP(176), DP(186), DP(32));
    // Not auto-default, so taking the focus does not make it the button that Enter presses.
    btnFixFirewall->setAutoDefault(false);
    connect(btnFixFirewall, &QPushButton::clicked, this, &TfrmBindDevice::btnFixFirewallClick);
    pnlError->hide();

    // As wide as the other action buttons and 40 px from the page's right edge like them.
    btnBind = MakeActionButton(Body, "btnBind", QStringLiteral("绑定选中设备"), ICON_BIND_DEVICE,
                               1360, 326, 200, 42, true);
    connect(btnBind, &QAbstractButton::clicked, this, &TfrmBindDevice::btnBindClick);
    btnBind->setEnabled(false); // nothing found yet
    // Device buttons are appended to this list as they are created.
    FStepControls[1] = {btnBind, btnFixFirewall};
}

void TfrmBindDevice::BuildStep3(QWidget* Body)
{
    MakePicture(Body, PICTURE_DONE, 1640, 40, 170);
    auto* Cap = MakeLabel(Body, "lblStep3_1", QStringLiteral("设备绑定成功!"), 1840, 20, 540, 34);
    SetPixelFont(Cap, 20, true);
    MakeLabel(Body, "lblStep3_2", QStringLiteral("您的屏幕氛围灯已成功绑定到当前电脑。"), 1840, 64,
              540, 24, HINT_COLOR);
    MakeLabel(Body, "lblStep3_3", QStringLiteral("设备序列号："), 1840, 110, 120, 26);
    lblSn = MakeLabel(Body, "lblSn", QStringLiteral("--------"), 1960, 110, 380, 26);
    MakeLabel(Body, "lblStep3_4", QStringLiteral("IP地址："), 1840, 146, 120, 26);
    lblIP = MakeLabel(Body, "lblIP", QStringLiteral("xxx.xxx.x.x"), 1960, 146, 380, 26);
    SetPixelFont(lblSn, 14, true);
    SetPixelFont(lblIP, 14, true);
    // The controller's ID and address come from the network: shown as they are, never as markup.
    lblSn->setTextFormat(Qt::PlainText);
    lblIP->setTextFormat(Qt::PlainText);
    btnFinish = MakeActionButton(Body, "btnFinish", QStringLiteral("开始使用"), PICTURE_DONE, 2170,
                                 326, 200, 42, true);
    connect(btnFinish, &QAbstractButton::clicked, this, &TfrmBindDevice::btnFinishClick);
    FStepControls[2] = {btnFinish};
}

void TfrmBindDevice::btnStartSearchClick()
{
    // The order matters: the step is set before SetStyle moves the focus, and the search clock
    // restarts before the error panel is hidden. The timer starts last, so the first broadcast
    // goes out after 500 ms. Controllers found earlier stay listed.
    StartMoveAnimation(-PANEL_WIDTH);
    FCurStep = 2;
    SetStyle();
    FSearch.Start(TickCount32());
    HideSearchError();
    FSearchTimer->start();
}

void TfrmBindDevice::SearchTimerTick()
{
    // Without an endpoint nothing is sent, but the tick still runs, so the time-out panel can
    // appear.
    if (FComm)
        FComm->SendBroadcastDiscover(ESP32_UDP_PORT);
    const TSearchTick Tick = FSearch.Tick(TickCount32());
    // Buttons are made only for entries added since the previous tick.
    for (std::size_t i = Tick.FirstNewButton; i < Tick.ButtonCount; ++i)
        CreateDeviceBtn(i);
    if (Tick.HideError)
        HideSearchError();
    else if (Tick.ShowError)
        ShowSearchError();
}

void TfrmBindDevice::ShowSearchState()
{
    // Bind is enabled exactly while something is listed.
    const bool Found = FSearch.Devices().GetDeviceCount() > 0;
    btnBind->setEnabled(Found);
    // The no-device text depends on the error panel already being shown or hidden by the caller.
    if (Found)
        lblSearching->setText(Text("Msg.UxDevicesFound", "找到设备：选择一个，然后点击绑定"));
    else if (ErrorPanelShown()) // the time-out passed with no answer
        lblSearching->setText(Text("Msg.NoDeviceFound", "没有搜索到设备！"));
    else
        lblSearching->setText(Text("frmBindDevice.Label1.Caption", "正在搜索设备..."));
}

void TfrmBindDevice::FocusCurrentStep()
{
    // Only the current step's controls can take the focus, since the other pages lie off-screen on
    // the body panel.
    for (std::size_t Step = 0; Step < FStepControls.size(); ++Step)
        for (QWidget* Control : FStepControls[Step])
            Control->setFocusPolicy(static_cast<int>(Step) + 1 == FCurStep ? Qt::StrongFocus
                                                                           : Qt::NoFocus);
    // The focus follows to the new step, or leaves a control that is now off-screen.
    QWidget* Focused = focusWidget();
    // A focused control that is still focusable keeps the focus.
    if (Focused && Focused->focusPolicy() != Qt::NoFocus)
        return;
    // Otherwise the first enabled, visible control of the current step takes it; FCurStep is 1..3
    // here.
    for (QWidget* Control : FStepControls[static_cast<std::size_t>(FCurStep - 1)])
        if (Control->isEnabled() && Control->isVisibleTo(this)) {
            Control->setFocus();
            return;
        }
    if (Focused)
        Focused->clearFocus();
}

void TfrmBindDevice::OnPacket(const TProtocolPacket& Packet, const std::string& FromIP)
{
    // Runs on the endpoint's receive thread; only the static reader, the clock and the locked
    // inbox are used here.
    auto Device = TDeviceSearch::DeviceFromReply(Packet, FromIP, LocalOleNow());
    if (!Device || !FReplies.Push(std::move(*Device)))
        return; // dropped, or a hand-over is already on its way
    // Queued to the UI thread; dropped with the window if it is gone by then.
    QMetaObject::invokeMethod(this, &TfrmBindDevice::TakeReplies, Qt::QueuedConnection);
}

void TfrmBindDevice::TakeReplies()
{
    // Drains everything queued since the last hand-over in one pass; the buttons follow on the
    // next search tick.
    for (const TFoundDevice& Device : FReplies.Take())
        UpdateDeviceList(Device);
}

void TfrmBindDevice::UpdateDeviceList(const TFoundDevice& Device)
{
    // Only a new controller ends the error state; refreshing a known one changes nothing on
    // screen.
    if (FSearch.UpdateDeviceList(Device))
        HideSearchError();
}

void TfrmBindDevice::CreateDeviceBtn(std::size_t Index)
{
    // GetDevice returns a copy, so the button text is a snapshot of the entry at this moment.
    const TFoundDevice Device = FSearch.Devices().GetDevice(static_cast<std::ptrdiff_t>(Index));
    // Three buttons per row: index 4 gives row 1, column 1, placed at x 840 + 245 = 1085 and y 48
    // + 95 = 143.
    const int Row = static_cast<int>(Index / 3);
    const int Column = static_cast<int>(Index % 3);
    auto* B = new TStyledButton(pnlBody);
    B->setObjectName(QStringLiteral("btnDevice%1").arg(Index));
    B->setGeometry(DP(840 + 245 * Column), DP(48 + 95 * Row), DP(230), DP(81));
    B->setText(Text("Msg.SerialNo", "序列号:") + QString::fromLocal8Bit(Device.DeviceID) +
               QStringLiteral("\nIP:") + QString::fromStdString(Device.DeviceIP));
    B->setIcon(LoadIcon(PICTURE_DEVICE));
    B->setIconSize(QSize(DP(72), DP(47)));
    B->SetIconPosition(TIconPosition::ipLeft);
    B->SetImageMargins(QMargins(DP(8), 0, DP(8), 0));
    B->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    B->SetRadius(20);
    B->SetStateColors(TButtonState::bsNormal, 0x2E1D1D, 0x392929);
    B->SetStateColors(TButtonState::bsPressed, 0x412122, 0xFE636C);
    B->SetStateColors(TButtonState::bsSelected, 0x412122, 0xFE636C);
    B->SetStateColors(TButtonState::bsHot, 0x2E1D1D, 0x964044);
    B->SetFontColor(0xC6C6C6);
    // The tag is the list index that btnDeviceClick hands to Pick.
    B->SetTag(static_cast<int>(Index));
    // The focus follows the same per-step rule as in FocusCurrentStep.
    B->setFocusPolicy(FCurStep == 2 ? Qt::StrongFocus : Qt::NoFocus);
    FStepControls[1].push_back(B);
    connect(B, &QAbstractButton::clicked, this, [this, B] { btnDeviceClick(B); });
    // Shown explicitly, because the panel is already visible when the button is added.
    B->show();
    // The error panel overlaps the button grid, so it stays on top while it is shown.
    if (pnlError->isVisible())
        pnlError->raise();
}

void TfrmBindDevice::btnDeviceClick(TStyledButton* Sender)
{
    if (!Sender || Sender->Tag() < 0)
        return;
    // Pick fails for an index outside the list, and the labels then stay unchanged.
    const TFoundDevice* Device = FSearch.Pick(static_cast<std::size_t>(Sender->Tag()));
    if (!Device)
        return;
    // The step-three labels show the trimmed ID and the entry's latest address.
    lblSn->setText(QString::fromLocal8Bit(FSearch.DeviceID()));
    lblIP->setText(QString::fromStdString(Device->DeviceIP));
}

void TfrmBindDevice::btnBindClick()
{
    // On any failure DoBind has already shown why; the wizard stays on step two with the search
    // running.
    if (!DoBind())
        return;
    StartMoveAnimation(-2 * PANEL_WIDTH);
    FCurStep = 3;
    SetStyle();
    // Searching stops once the controller is bound.
    FSearchTimer->stop();
}

bool TfrmBindDevice::DoBind()
{
    const QString Title = Text("Msg.WarnTitle", "错误");
    TBindOutcome Outcome = TBindOutcome::boNoDevice;
    try {
        Outcome = FSearch.Bind(FConfig);
    } catch (const std::exception& E) {
        // The settings could not be written: say so instead of moving on as if bound.
        Messages.Error(this, Title, QString::fromStdString(E.what()));
        return false;
    }
    // This also fills the labels for a lone controller that Bind picked by itself.
    if (const TFoundDevice* Device = FSearch.Picked()) {
        lblSn->setText(QString::fromLocal8Bit(FSearch.DeviceID()));
        lblIP->setText(QString::fromStdString(Device->DeviceIP));
    }
    switch (Outcome) {
    case TBindOutcome::boNoDevice:
        Messages.Error(this, Title, Text("Msg.NoDeviceFound", "没有搜索到设备！"));
        return false;
    case TBindOutcome::boNoSelection:
        Messages.Error(this, Title, Text("Msg.SelectDevice", "请选择要绑定的设备！"));
        return false;
    case TBindOutcome::boBound:
        break;
    }
    return true;
}

void TfrmBindDevice::btnFinishClick()
{
    accept();
}

void TfrmBindDevice::SetStyle()
{
    FocusCurrentStep();
    for (int k = 1; k <= 3; ++k) {
        auto* B = findChild<TStyledButton*>(QStringLiteral("btnSteps%1").arg(k));
        if (!B)
            continue;
        // Later steps get colour 0, the current step colour 1 and finished steps colour 2: at step
        // 2, circle 1 takes BtnColorArray[2], circle 2 [1] and circle 3 [0].
        const TColor Color = k > FCurStep    ? BtnColorArray[0]
                             : k == FCurStep ? BtnColorArray[1]
                                             : BtnColorArray[2];
        B->SetFillColorAll(Color);
        B->update();
        // Labels of later steps keep colour 3; the others match their circle.
        if (auto* L = findChild<QLabel*>(QStringLiteral("lblSteps%1").arg(k)))
            SetTextColor(L, k > FCurStep ? BtnColorArray[3] : Color);
    }
}

void TfrmBindDevice::StartMoveAnimation(int Target)
{
    // A running slide is dropped first, and the new one starts from wherever the panel is now.
    tmrMoveAnimation->stop();
    // When Start declines, the panel stays where it is and no timer runs.
    if (!FSlide.Start(pnlBody->x(), DP(Target, this), DP(1, this), TickCount32()))
        return;
    tmrMoveAnimation->setInterval(TSlideAnimation::TIMER_INTERVAL_MS);
    tmrMoveAnimation->start();
}

void TfrmBindDevice::tmrMoveAnimationTimer()
{
    bool Finished = false;
    // FSlide computes the next left edge from the current one and the time; the timer stops once
    // it reports the slide finished.
    const int Left = FSlide.Tick(pnlBody->x(), TickCount32(), Finished);
    pnlBody->move(Left, pnlBody->y());
    if (Finished)
        tmrMoveAnimation->stop();
}

void TfrmBindDevice::ShowSearchError()
{
    std::vector<std::string> Addresses;
    if (FComm)
        FComm->GetLocalIPs(Addresses);
    QString IpText;
    // Addresses are joined with commas, e.g. two addresses A and B read "A,B".
    for (const std::string& A : Addresses) {
        if (!IpText.isEmpty())
            IpText += u',';
        IpText += QString::fromStdString(A);
    }
    if (IpText.isEmpty())
        IpText = Text("Msg.CannotGetIP", "无法获取");
    // The caption carries its own "3." prefix, so it takes the place of the static one.
    lblErrorLocalIP1->hide();
    // The address label takes the hidden caption's place and widens to the panel's line width.
    lblErrorLocalIP->move(lblErrorLocalIP1->x(), lblErrorLocalIP->y());
    lblErrorLocalIP->setFixedWidth(DP(730));
    lblErrorLocalIP->setText(Text("Msg.LocalIPPrefix", "3.  本机 IP：") + IpText);
    pnlError->show();
    pnlError->raise();
    // Called after the panel is shown, so ShowSearchState sees it and picks the no-device text.
    ShowSearchState();
}

void TfrmBindDevice::HideSearchError()
{
    // Hidden first, so ShowSearchState sees the panel gone and shows the searching or found text.
    pnlError->hide();
    FSearch.ErrorHidden();
    ShowSearchState();
}

void TfrmBindDevice::btnFixFirewallClick()
{
    // The rules are repaired for this program's own executable path.
    const std::string ExePath = QCoreApplication::applicationFilePath().toStdString();
    const QString Title = QString::fromLatin1(MESSAGE_BOX_TITLE);
    const TFirewallResult Result = FFirewall.RepairRules(ExePath);
    switch (Result.Outcome) {
    case TFirewallOutcome::foNothingToRepair: // no firewall runs, so none blocks the replies
        Messages.Information(
            nullptr, Title,
            Text("Msg.FirewallNoneActive", "本机没有启用防火墙，因此防火墙不是找不到设备的原因。"));
        return;
    case TFirewallOutcome::foRepaired:
        Messages.Information(nullptr, Title,
                             Text("Msg.FirewallFixOK", "防火墙规则修复成功，建议重新搜索设备。"));
        return;
    case TFirewallOutcome::foCancelled:
        Messages.Information(nullptr, Title, Text("Msg.FirewallFixCancel", "已取消，未执行修复。"));
        return;
    // Only a failure falls through to the question below.
    case TFirewallOutcome::foFailed:
        break;
    }
    const QString Question = Text("Msg.FirewallFixFail", "自动修复失败：") +
                             QString::fromStdString(Result.Error) + u'\n' +
                             Text("Msg.OpenFirewallPage", "是否打开防火墙设置页面手动放行？");
    // Yes opens the firewall settings for a manual exception; No does nothing more.
    if (Messages.Confirm(nullptr, Title, Question))
        FFirewall.OpenSettingsProgram();
}

void TfrmBindDevice::TutorialVideoClick()
{
    // The page address is built from the host, the path and the interface language code; an empty
    // result opens nothing.
    const QString Url = QString::fromStdString(
        WebPageUrl(VendorWebHost(), "/tutorialvideo.html", GetLanguageCode()));
    if (Url.isEmpty())
        return;
    // A set OpenUrl is used instead of the desktop service.
    const bool Opened = OpenUrl ? OpenUrl(Url) : QDesktopServices::openUrl(QUrl(Url));
    // Without a browser the user still learns where the video is: the main window's words.
    if (!Opened)
        Messages.Information(
            this, {},
            Text("Msg.UxPageNotOpened", "无法打开网页，请在浏览器中打开这个地址：") + u'\n' + Url);
}
