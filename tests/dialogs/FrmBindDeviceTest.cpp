/*
 * Tests the bind-device wizard and its helpers without real controllers. The fixture builds the
 * wizard with a broadcast scope that reaches no one, records message boxes and uses a fake
 * firewall repair, then feeds answers by calling OnPacket from another thread and processing
 * events, as the endpoint's receive thread would. Answers enter the search list at once, while
 * device buttons appear only on SearchTimerTick. The tests cover step navigation and colours, the
 * button grid, binding rules, the error panel, keyboard focus, the firewall and tutorial buttons,
 * a flood on the real UDP endpoint, the page slide and the dialog for other controller kinds.
 */
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <span>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "MessageLog.h"
#include "devicelink/Protocol.h"
#include "dialogs/FrmBindDevice.h"
#include "dialogs/WebAddress.h"
#include "i18n/Language.h"
#include "settings/AmbientConfig.h"
#include "support/TempFolder.h"
#include "support/fakes/FakeControllerFinder.h"
#include "support/fakes/FakeFirewallRepair.h"
#include "support/fakes/FakeWledInfoSource.h"
#include "ui/SlideAnimation.h"
#include "ui/StyledButton.h"

namespace {

// Discovery goes nowhere: no limited broadcast address and no local subnets.
TBroadcastScope Silent()
{
    // With no local addresses and an empty limited broadcast address, discovery has no target, so
    // only the answers a test injects reach the wizard.
    TBroadcastScope S;
    S.LocalIPs = [] { return std::vector<std::string>{}; };
    S.LimitedBroadcastIP = "";
    return S;
}

TProtocolPacket Reply(const std::string& Payload)
{
    TProtocolPacket P;
    // PROTO_VERSION and CMD_DEVICE_INFO make this an answer the search keeps, as long as the
    // payload has an ID.
    P.Version = PROTO_VERSION;
    P.CmdID = CMD_DEVICE_INFO;
    P.Payload.assign(Payload.begin(), Payload.end());
    P.Length = static_cast<std::uint16_t>(P.Payload.size());
    return P;
}

class FrmBindDeviceTest : public ::testing::Test {
protected:
    TTempAppData AppData;
    TAmbientConfig Config;
    TFakeFirewallRepair Firewall;
    TMessageLog Log;
    std::unique_ptr<TfrmBindDevice> D;

    void SetUp() override
    {
        Config.ESP32IP = "127.0.0.1";
        D = std::make_unique<TfrmBindDevice>(Config, Firewall, nullptr, Silent());
        D->Messages = Log.Boxes();
    }

    // An answer arriving on another thread, as the endpoint's receive thread delivers it.
    void Answer(const std::string& Payload, const std::string& FromIP)
    {
        // The lambda captures by reference, and the join makes sure the handed-over answer is
        // queued before events are processed.
        std::thread Receiver([&] { D->OnPacket(Reply(Payload), FromIP); });
        Receiver.join();
        // Processing events runs the UI-thread side of the hand-over.
        QCoreApplication::processEvents();
    }

    TStyledButton* DeviceButton(int Index) const
    {
        return D->findChild<TStyledButton*>(QStringLiteral("btnDevice%1").arg(Index));
    }
    QString Caption(const char* Name) const
    {
        return D->findChild<QLabel*>(QString::fromLatin1(Name))->text();
    }
};

} // namespace

TEST_F(FrmBindDeviceTest, OpensOnStepOneWithItsOwnEndpoint)
{
    EXPECT_EQ(D->CurStep(), 1);
    EXPECT_EQ(D->BodyLeft(), 0);
    // The body holds one 800-pixel page per step, so BodyLeft 0 shows step 1.
    EXPECT_EQ(D->size(), QSize(800, 506));
    ASSERT_TRUE(D->HasEndpoint());
    // The endpoint port lies within 10082 to 11081.
    EXPECT_GE(D->EndpointPort(), 10082);
    EXPECT_LE(D->EndpointPort(), 11081);
    EXPECT_FALSE(D->ErrorPanelShown());
    auto* Step1 = D->findChild<TStyledButton*>(QStringLiteral("btnSteps1"));
    auto* Step2 = D->findChild<TStyledButton*>(QStringLiteral("btnSteps2"));
    ASSERT_TRUE(Step1 && Step2);
    // The current step's button fills with BtnColorArray[1] and a step not yet reached with [0].
    EXPECT_EQ(Step1->StateStyle(TButtonState::bsNormal).FillColor,
              BindWizardLayout::BtnColorArray[1]);
    EXPECT_EQ(Step2->StateStyle(TButtonState::bsHot).FillColor, BindWizardLayout::BtnColorArray[0]);
    EXPECT_EQ(Caption("lblSteps2"), QStringLiteral("搜索设备"));
}

TEST_F(FrmBindDeviceTest, SearchSlidesToStepTwoAndColoursTheSteps)
{
    D->findChild<TStyledButton*>(QStringLiteral("btnStartSearch"))->click();
    EXPECT_EQ(D->CurStep(), 2);
    // Step 2 sits one page width left, at -800; the slide runs on a timer, so the test waits for
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return D->BodyLeft() == -800; }, 3000));
    const auto Fill = [&](int k) {
        return D->findChild<TStyledButton*>(QStringLiteral("btnSteps%1").arg(k))
            ->StateStyle(TButtonState::bsPressed)
            .FillColor;
    };
    // Past, current and future steps take BtnColorArray entries 2, 1 and 0; the passed step's
    // label turns green and the one ahead stays grey.
    EXPECT_EQ(Fill(1), BindWizardLayout::BtnColorArray[2]);
    EXPECT_EQ(Fill(2), BindWizardLayout::BtnColorArray[1]);
    EXPECT_EQ(Fill(3), BindWizardLayout::BtnColorArray[0]);
    const auto LabelColor = [&](int k) {
        return D->findChild<QLabel*>(QStringLiteral("lblSteps%1").arg(k))
            ->palette()
            .color(QPalette::WindowText);
    };
    EXPECT_EQ(LabelColor(1), QColor(0x4C, 0xAF, 0x50));
    EXPECT_EQ(LabelColor(3), QColor(0xBC, 0xBB, 0xC1));
}

TEST_F(FrmBindDeviceTest, AnswerBecomesAButtonWithSerialNumberAndAddress)
{
    Answer("ID=A1B2;V=1.0;WIFI=1;UART=0;DEVICE=3", "192.168.1.20");
    ASSERT_EQ(D->Search().Devices().GetDeviceCount(), 1u);
    const TFoundDevice Dev = D->Search().Devices().GetDevice(0);
    EXPECT_EQ(Dev.DeviceType, 3);
    EXPECT_TRUE(Dev.HasWIFI);
    EXPECT_FALSE(Dev.HasUART);
    // The answer is already in the list, yet no button exists until the search timer ticks.
    EXPECT_EQ(DeviceButton(0), nullptr) << "buttons are made by the search timer";
    D->SearchTimerTick();
    ASSERT_NE(DeviceButton(0), nullptr);
    EXPECT_EQ(DeviceButton(0)->text(), QStringLiteral("序列号:A1B2\nIP:192.168.1.20"));

    // A repeated ID from a new address updates the entry but makes no new button; the answer
    // without an ID is dropped.
    Answer("ID=A1B2;V=1.1", "192.168.1.21"); // the same controller, moved
    Answer("V=2.0", "192.168.1.22");         // no ID: dropped
    D->SearchTimerTick();
    EXPECT_EQ(D->Search().Devices().GetDeviceCount(), 1u);
    EXPECT_EQ(DeviceButton(1), nullptr);
    // The button caption is set once when the button is made, while the step-three captions read
    // the listed entry, so they show the latest address.
    EXPECT_EQ(DeviceButton(0)->text(), QStringLiteral("序列号:A1B2\nIP:192.168.1.20"))
        << "the caption keeps the first address";
    DeviceButton(0)->click();
    EXPECT_EQ(Caption("lblSn"), QStringLiteral("A1B2"));
    EXPECT_EQ(Caption("lblIP"), QStringLiteral("192.168.1.21"));
}

TEST_F(FrmBindDeviceTest, SevenControllersFillRowsOfThree)
{
    for (int i = 0; i < 7; ++i)
        Answer("ID=DEV" + std::to_string(i), "10.1.1." + std::to_string(i + 1));
    D->SearchTimerTick();
    // Rows of three from (840, 48): 230-pixel buttons 245 apart across and 81-pixel buttons 95
    // apart down; 840 is on the second page, 800 plus 40.
    const QPoint Expected[] = {{840, 48},   {1085, 48},  {1330, 48}, {840, 143},
                               {1085, 143}, {1330, 143}, {840, 238}};
    for (int i = 0; i < 7; ++i) {
        ASSERT_NE(DeviceButton(i), nullptr) << i;
        EXPECT_EQ(DeviceButton(i)->geometry(), QRect(Expected[i], QSize(230, 81))) << i;
        // Tag carries the list index that a click uses to pick the device.
        EXPECT_EQ(DeviceButton(i)->Tag(), i);
    }
}

TEST_F(FrmBindDeviceTest, BindNeedsADeviceAndAPick)
{
    // With an empty list Bind shows one error box; with two devices and no pick it shows another,
    // and the step and DeviceID stay unchanged.
    D->btnStartSearchClick();
    D->btnBindClick();
    ASSERT_EQ(Log.Shown.size(), 1u);
    EXPECT_EQ(Log.Shown[0].Kind, QStringLiteral("error"));
    EXPECT_EQ(Log.Shown[0].Text.toStdString(), "没有搜索到设备！");
    EXPECT_EQ(Log.Shown[0].Title.toStdString(), "提示");

    Answer("ID=A", "10.1.1.1");
    Answer("ID=B", "10.1.1.2");
    D->SearchTimerTick();
    D->btnBindClick();
    ASSERT_EQ(Log.Shown.size(), 2u);
    EXPECT_EQ(Log.Shown[1].Text.toStdString(), "请选择要绑定的设备！");
    EXPECT_EQ(D->CurStep(), 2);
    EXPECT_TRUE(Config.DeviceID.empty());

    // After the second button is clicked, Bind shows no box, moves to step 3 and stores B's ID and
    // address in Config.
    DeviceButton(1)->click();
    D->btnBindClick();
    EXPECT_EQ(Log.Shown.size(), 2u);
    EXPECT_EQ(D->CurStep(), 3);
    EXPECT_EQ(Config.DeviceID, "B");
    EXPECT_EQ(Config.ESP32IP, "10.1.1.2");
}

TEST_F(FrmBindDeviceTest, LoneControllerBindsWithoutAClickAndFinishAccepts)
{
    D->btnStartSearchClick();
    // There is no SearchTimerTick here: binding works from the list, so a lone controller binds
    // before its button exists.
    Answer("ID=SOLO7", "10.1.1.9");
    D->btnBindClick();
    EXPECT_TRUE(Log.Shown.empty());
    EXPECT_EQ(D->CurStep(), 3);
    EXPECT_EQ(Caption("lblSn"), QStringLiteral("SOLO7"));
    EXPECT_EQ(Caption("lblIP"), QStringLiteral("10.1.1.9"));
    TAmbientConfig Saved;
    Saved.Load();
    EXPECT_EQ(Saved.DeviceID, "SOLO7");
    EXPECT_EQ(Saved.ESP32IP, "10.1.1.9");
    // Step 3 is two pages left, at -1600.
    EXPECT_TRUE(QTest::qWaitFor([&] { return D->BodyLeft() == -1600; }, 3000));

    // Binding alone does not accept the dialog; only Finish does.
    EXPECT_NE(D->result(), QDialog::Accepted);
    D->findChild<TStyledButton*>(QStringLiteral("btnFinish"))->click();
    EXPECT_EQ(D->result(), QDialog::Accepted);
}

TEST_F(FrmBindDeviceTest, MarkupLikeIdIsShownAsItIs)
{
    D->btnStartSearchClick();
    Answer("ID=<b>X</b>", "10.1.1.9");
    D->btnBindClick();
    ASSERT_EQ(D->CurStep(), 3);
    const auto* Sn = D->findChild<QLabel*>(QStringLiteral("lblSn"));
    EXPECT_EQ(Sn->text(), QStringLiteral("<b>X</b>"));
    // The label is plain text, so an ID containing tags shows literally.
    EXPECT_EQ(Sn->textFormat(), Qt::PlainText);
}

TEST_F(FrmBindDeviceTest, TheSearchLineFollowsTheSearchAndBindWaitsForAController)
{
    auto* Bind = D->findChild<TStyledButton*>(QStringLiteral("btnBind"));
    ASSERT_NE(Bind, nullptr);
    D->findChild<TStyledButton*>(QStringLiteral("btnStartSearch"))->click();
    // Label1 follows the search: searching, then no device found after the time-out, then the
    // devices-found text once an answer arrives; Bind stays disabled until a controller is listed.
    EXPECT_EQ(Caption("Label1"), QString::fromUtf8("正在搜索设备..."));
    EXPECT_FALSE(Bind->isEnabled()) << "nothing to bind yet";

    D->ShowSearchError(); // the time-out passed without an answer
    EXPECT_EQ(Caption("Label1"), QString::fromUtf8("没有搜索到设备！"));
    EXPECT_FALSE(Bind->isEnabled());

    Answer("ID=A1", "10.1.1.3");
    // GetText is given an empty default, and the line must equal whatever that key yields.
    EXPECT_EQ(Caption("Label1"), QString::fromStdString(GetText("Msg.UxDevicesFound", "")));
    EXPECT_TRUE(Bind->isEnabled());
    D->SearchTimerTick(); // the search goes on; the line stays
    EXPECT_EQ(Caption("Label1"), QString::fromStdString(GetText("Msg.UxDevicesFound", "")));
}

TEST_F(FrmBindDeviceTest, TabReachesOnlyTheControlsOfTheStepOnScreen)
{
    D->show();
    D->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(D.get()));
    // Presses Tab eight times and requires focus to land each time on one of the allowed names, so
    // controls on off-screen pages never take focus.
    const auto Walk = [this](const QStringList& Allowed) {
        for (int i = 0; i < 8; ++i) {
            QWidget* Focused = QApplication::focusWidget();
            QTest::keyClick(Focused ? Focused : D.get(), Qt::Key_Tab);
            Focused = QApplication::focusWidget();
            ASSERT_NE(Focused, nullptr);
            EXPECT_TRUE(Allowed.contains(Focused->objectName()))
                << "Tab reached " << Focused->objectName().toStdString();
        }
    };
    // Step 1 offers only these three controls; on step 2 only Bind and the device button.
    Walk({QStringLiteral("btnOtherController"), QStringLiteral("StyledGraphicButton2"),
          QStringLiteral("btnStartSearch")});

    D->findChild<TStyledButton*>(QStringLiteral("btnStartSearch"))->click();
    Answer("ID=A1", "10.1.1.3");
    D->SearchTimerTick();
    ASSERT_NE(DeviceButton(0), nullptr);
    Walk({QStringLiteral("btnBind"), QStringLiteral("btnDevice0")});
}

TEST_F(FrmBindDeviceTest, TheTutorialVideoWithoutABrowserTellsItsAddress)
{
    const std::string Expected =
        WebPageUrl(VendorWebHost(), "/tutorialvideo.html", GetLanguageCode());
    // An empty address means no web host is built in, and the button then opens nothing.
    if (Expected.empty())
        GTEST_SKIP() << "built without a web host: the button opens nothing";
    for (const bool BrowserOpens : {true, false}) {
        SCOPED_TRACE(BrowserOpens);
        Log.Shown.clear();
        std::vector<QString> Opened;
        // OpenUrl replaces the browser call; its return value says whether a browser opened.
        D->OpenUrl = [&](const QString& Url) {
            Opened.push_back(Url);
            return BrowserOpens;
        };
        D->findChild<TStyledButton*>(QStringLiteral("StyledGraphicButton2"))->click();
        ASSERT_EQ(Opened.size(), 1u);
        EXPECT_EQ(Opened[0].toStdString(), Expected);
        if (BrowserOpens) {
            EXPECT_TRUE(Log.Shown.empty());
        } else {
            // When no browser opens, one box shows the address so the user can open it by hand.
            ASSERT_EQ(Log.Shown.size(), 1u);
            EXPECT_EQ(Log.Shown[0].Text.toStdString(),
                      "无法打开网页，请在浏览器中打开这个地址：\n" + Expected);
        }
    }
}

TEST_F(FrmBindDeviceTest, ErrorPanelWithoutAddressesSaysTheyAreUnavailable)
{
    D->ShowSearchError();
    EXPECT_TRUE(D->ErrorPanelShown());
    // Silent() reports no local addresses, so the panel's own-address line says none is available.
    EXPECT_EQ(Caption("lblErrorLocalIP"), QStringLiteral("3.  本机 IP：无法获取"));
    Answer("ID=LATE", "10.1.1.3");
    // The answer hides the panel at once, without waiting for a tick.
    EXPECT_FALSE(D->ErrorPanelShown()) << "a new controller hides the panel at once";
}

TEST_F(FrmBindDeviceTest, FirewallButtonReportsEachOutcome)
{
    struct TCase {
        TFirewallOutcome Outcome;
        const char* Error;
        bool Answer;
        const char* Kind;
        const char* Text;
        int PagesOpened;
    };
    // Each case gives the fake an outcome and error text, gives the confirm box an answer, and
    // expects a box kind, text and settings-page count. Only a failure asks whether to open the
    // settings page, and only a yes opens it.
    const TCase Cases[] = {
        {TFirewallOutcome::foRepaired, "", false, "information",
         "防火墙规则修复成功，建议重新搜索设备。", 0},
        {TFirewallOutcome::foNothingToRepair, "", true, "information",
         "本机没有启用防火墙，因此防火墙不是找不到设备的原因。", 0},
        {TFirewallOutcome::foCancelled, "", true, "information", "已取消，未执行修复。", 0},
        // A failure whose text reads like a cancel is still a failure.
        {TFirewallOutcome::foFailed, "用户取消了管理员授权", false, "confirm",
         "自动修复失败：用户取消了管理员授权\n是否打开防火墙设置页面手动放行？", 0},
        {TFirewallOutcome::foFailed, "ufw failed, exit code 1", true, "confirm",
         "自动修复失败：ufw failed, exit code 1\n是否打开防火墙设置页面手动放行？", 1},
        {TFirewallOutcome::foFailed, "ufw failed, exit code 1", false, "confirm",
         "自动修复失败：ufw failed, exit code 1\n是否打开防火墙设置页面手动放行？", 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Outcome));
        // Assigned in place, so the dialog, which was given this object in SetUp, sees the new
        // result and a cleared record.
        Firewall = TFakeFirewallRepair{};
        Firewall.Result = {C.Outcome, C.Error};
        Log.Shown.clear();
        Log.Answer = C.Answer;
        D->findChild<QPushButton*>(QStringLiteral("btnFixFirewall"))->click();
        ASSERT_EQ(Log.Shown.size(), 1u) << C.Error;
        EXPECT_EQ(Log.Shown[0].Kind.toStdString(), C.Kind) << C.Error;
        EXPECT_EQ(Log.Shown[0].Text.toStdString(), C.Text) << C.Error;
        EXPECT_EQ(Log.Shown[0].Title.toStdString(), "Halovane") << C.Error;
        EXPECT_EQ(Firewall.PagesOpened, C.PagesOpened) << C.Error;
        ASSERT_EQ(Firewall.RepairedPaths.size(), 1u);
        // Each repair is asked for this program's own executable path.
        EXPECT_EQ(Firewall.RepairedPaths[0], QCoreApplication::applicationFilePath().toStdString());
    }
}

TEST_F(FrmBindDeviceTest, ClosingWhileAnswersArriveIsSafe)
{
    // Answers queued for the window when it goes are dropped with it.
    D->OnPacket(Reply("ID=GONE"), "10.1.1.4");
    // The window goes before its queued answer is processed; processing events afterwards must not
    // reach it.
    D.reset();
    QCoreApplication::processEvents();
    SUCCEED();
}

namespace {

// Sends device answers with ever new IDs to Port on 127.0.0.1 for at most Span; the count sent.
int FloodAnswers(std::uint16_t Port, std::chrono::milliseconds Span)
{
    // If the socket cannot be made, 0 is returned and the caller's count check fails.
    const int S = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (S < 0)
        return 0;
    sockaddr_in Dest{};
    Dest.sin_family = AF_INET;
    Dest.sin_port = htons(Port);
    Dest.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto End = std::chrono::steady_clock::now() + Span;
    int Sent = 0;
    // Stops at 500000 frames or at the deadline, whichever comes first; each ID is new, so each
    // answer names a new controller.
    for (; Sent < 500000 && std::chrono::steady_clock::now() < End; ++Sent) {
        const std::string Text = "ID=FLOOD" + std::to_string(Sent) + ";V=1.0;WIFI=1";
        // Framed with the same builder as real traffic so the endpoint parses each one; send
        // failures are ignored, so the count is of attempts.
        const auto Frame = TProtocol::BuildPacket(
            CMD_DEVICE_INFO,
            std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
        (void)::sendto(S, Frame.data(), Frame.size(), 0, reinterpret_cast<const sockaddr*>(&Dest),
                       sizeof Dest);
    }
    ::close(S);
    return Sent;
}

} // namespace

// A flood of answers from ever new controllers while the wizard searches: the list stops at
// its capacity, and within a second of the flood's end the UI thread answers again and a
// frame timer beside the wizard (as the main window's) ticks on.
TEST_F(FrmBindDeviceTest, FloodOfAnswersLeavesTheWindowResponsive)
{
    ASSERT_TRUE(D->HasEndpoint());
    D->btnStartSearchClick();
    QElapsedTimer Clock;
    Clock.start();
    std::vector<qint64> FrameTicks;
    QTimer Frames;
    // Every 100 ms the timer records the time since Clock started.
    Frames.setInterval(100);
    QObject::connect(&Frames, &QTimer::timeout, [&] { FrameTicks.push_back(Clock.elapsed()); });
    Frames.start();

    std::atomic<bool> Done{false};
    std::atomic<qint64> FloodEnd{0};
    int Sent = 0;
    testing::internal::CaptureStderr();
    // The flood runs on its own thread for two seconds while this thread keeps processing events
    // in 20 ms slices.
    std::thread Flooder([&] {
        Sent = FloodAnswers(D->EndpointPort(), std::chrono::seconds(2));
        // Sent is read only after the join; FloodEnd and Done are atomics because this thread
        // reads them while the flooder runs.
        FloodEnd = Clock.elapsed();
        Done = true;
    });
    while (!Done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Flooder.join();
    const qint64 End = FloodEnd;

    bool Answered = false;
    // A zero-delay timer on the dialog fires only when the UI thread reaches its event queue
    // again, so it measures how long the backlog takes to clear.
    QTimer::singleShot(0, D.get(), [&] { Answered = true; });
    while (!Answered && Clock.elapsed() < End + 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 AnsweredAt = Clock.elapsed();
    // Events keep being processed until a full second after the flood, so the frame ticks in that
    // second can be counted.
    while (Clock.elapsed() < End + 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const std::string Diagnostics = testing::internal::GetCapturedStderr();

    ASSERT_GT(Sent, 1000);
    EXPECT_TRUE(Answered) << "the UI thread did not answer within a second of the flood";
    EXPECT_LT(AnsweredAt - End, 1000);
    const auto After = std::count_if(FrameTicks.begin(), FrameTicks.end(),
                                     [&](qint64 T) { return T > End && T <= End + 1000; });
    // Of about ten possible 100 ms ticks in that second, at least five must have come.
    EXPECT_GE(After, 5) << "frame ticks within a second of the flood's end";
    // The list stops at MAX_DEVICES with one stderr line, and a single tick then makes buttons for
    // exactly those.
    EXPECT_EQ(D->Search().Devices().GetDeviceCount(), TDeviceSearch::MAX_DEVICES);
    EXPECT_EQ(std::count(Diagnostics.begin(), Diagnostics.end(), '\n'), 1) << Diagnostics;
    D->SearchTimerTick();
    EXPECT_NE(DeviceButton(TDeviceSearch::MAX_DEVICES - 1), nullptr);
    EXPECT_EQ(DeviceButton(TDeviceSearch::MAX_DEVICES), nullptr);
}

// The wizard's page panel slides with the main window's slide step.
TEST(PanelSlide, MovesATenthPerTickAndEndsExactlyOnTarget)
{
    TSlideAnimation Slide;
    // A slide of 800 moves a tenth, 80, per tick, so ten 50 ms ticks end exactly at -800.
    ASSERT_TRUE(Slide.Start(0, -800, 1, 0));
    EXPECT_EQ(Slide.MoveDirection, TMoveDirection::mdLeft);
    EXPECT_EQ(Slide.MoveStep, 80);
    int Left = 0;
    bool Finished = false;
    std::vector<int> Seen;
    for (std::uint32_t Now = 50; !Finished && Now < 2000; Now += 50) {
        Left = Slide.Tick(Left, Now, Finished);
        Seen.push_back(Left);
    }
    EXPECT_EQ(Left, -800);
    EXPECT_EQ(Seen.size(), 10u);
    EXPECT_EQ(Seen.front(), -80);
}

TEST(PanelSlide, SnapsAfterHalfASecondAndKnowsBothWays)
{
    TSlideAnimation Slide;
    // Started at tick 100; the tick at 600 is 500 ms later and jumps straight to the target.
    ASSERT_TRUE(Slide.Start(-1600, -800, 1, 100));
    EXPECT_EQ(Slide.MoveDirection, TMoveDirection::mdRight);
    bool Finished = false;
    EXPECT_EQ(Slide.Tick(-1600, 150, Finished), -1520);
    EXPECT_FALSE(Finished);
    EXPECT_EQ(Slide.Tick(-1520, 600, Finished), -800) << "500 ms passed: snap";
    EXPECT_TRUE(Finished);

    // Equal start and target start no slide; a 5-pixel slide still moves at least 1 per tick.
    EXPECT_FALSE(Slide.Start(-800, -800, 1, 0));
    EXPECT_EQ(Slide.MoveDirection, TMoveDirection::mdNone);
    ASSERT_TRUE(Slide.Start(0, -5, 1, 0));
    EXPECT_EQ(Slide.MoveStep, 1) << "at least the smallest step";
}

TEST_F(FrmBindDeviceTest, OtherControllerIsStoredAndShownOnStepThree)
{
    // AskOtherController replaces the other-controller dialog; an empty result acts as cancel.
    D->AskOtherController = [](QWidget*) { return std::optional<TStreamBinding>(); };
    auto* Other = D->findChild<TStyledButton*>(QStringLiteral("btnOtherController"));
    ASSERT_NE(Other, nullptr);
    Other->click(); // cancelled: nothing changes
    EXPECT_EQ(D->CurStep(), 1);
    EXPECT_EQ(Config.OutputProtocol, "native");

    // Counts start with left and top; the fourth, 5, is saved as LEDCountBottom.
    D->AskOtherController = [](QWidget*) {
        return std::optional<TStreamBinding>(
            TStreamBinding{TOutputProtocol::opE131, "127.0.0.2", {10, 20, 10, 5}});
    };
    Other->click();
    EXPECT_EQ(D->CurStep(), 3);
    // For another controller kind the serial-number caption shows the protocol name and the
    // address caption its host; the settings store the protocol as e131.
    EXPECT_EQ(Caption("lblSn"), QStringLiteral("E1.31"));
    EXPECT_EQ(Caption("lblIP"), QStringLiteral("127.0.0.2"));
    TAmbientConfig Saved;
    Saved.Load();
    EXPECT_EQ(Saved.OutputProtocol, "e131");
    EXPECT_EQ(Saved.OutputHost, "127.0.0.2");
    EXPECT_EQ(Saved.LEDCountBottom, 5);
    EXPECT_TRUE(Log.Shown.empty());
}

namespace {

// Every host is a WLED controller with 60 LEDs.
std::unique_ptr<IWledInfoSource> SixtyLedsEverywhere()
{
    // Each lookup returns this default, so any address typed reports 60 LEDs.
    auto Source = std::make_unique<TFakeWledInfoSource>();
    Source->Default = TWledInfo{"Desk", "0.14.0", 60};
    return Source;
}

} // namespace

TEST(FrmAddController, ProposesTheWledLedCountAndRefusesABadAddress)
{
    TfrmAddController Ask(SixtyLedsEverywhere);
    auto* Address = Ask.findChild<QLineEdit*>(QStringLiteral("edtAddress"));
    auto* Left = Ask.findChild<QSpinBox*>(QStringLiteral("edtLeft"));
    auto* Top = Ask.findChild<QSpinBox*>(QStringLiteral("edtTop"));
    ASSERT_TRUE(Address && Left && Top);
    Address->setText(QStringLiteral("10.0.0.7"));
    // 60 LEDs are proposed as 11 on each side and 19 along top and bottom, 11+19+11+19; the lookup
    // follows the text change, so the test waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Left->value() == 11; }, 3000));
    EXPECT_EQ(Top->value(), 19);

    Address->setText(QStringLiteral("10.0.0"));
    // An incomplete address is refused: no binding, the dialog stays open and lblInfo explains.
    Ask.OkClick();
    EXPECT_FALSE(Ask.Binding());
    EXPECT_NE(Ask.result(), QDialog::Accepted);
    EXPECT_EQ(Ask.findChild<QLabel*>(QStringLiteral("lblInfo"))->text(),
              QStringLiteral("请输入有效的 IPv4 地址，例如 192.168.1.50"));

    // Spaces around the address are trimmed, and a count the user changed is kept rather than
    // proposed again.
    Address->setText(QStringLiteral(" 10.0.0.8 "));
    Top->setValue(30); // the user's own count stays
    Ask.OkClick();
    ASSERT_TRUE(Ask.Binding());
    EXPECT_EQ(Ask.Binding()->Protocol, TOutputProtocol::opWled);
    EXPECT_EQ(Ask.Binding()->Host, "10.0.0.8");
    // Right and bottom keep the proposed 11 and 19 while top is the user's 30.
    EXPECT_EQ(Ask.Binding()->Counts, (std::array<std::int32_t, 4>{11, 30, 11, 19}));
}

TEST(FrmAddController, ListsFoundWledControllersAndFillsThePickedAddress)
{
    // The shared state lets the test feed found controllers and see how many finders are alive.
    auto State = std::make_shared<TFakeControllerFinder::TState>();
    TfrmAddController Ask(SixtyLedsEverywhere,
                          [State] { return std::make_unique<TFakeControllerFinder>(State); });
    auto* List = Ask.findChild<QListWidget*>(QStringLiteral("lstFound"));
    auto* Label = Ask.findChild<QLabel*>(QStringLiteral("lblFound"));
    auto* Address = Ask.findChild<QLineEdit*>(QStringLiteral("edtAddress"));
    auto* Protocol = Ask.findChild<QComboBox*>(QStringLiteral("cbbProtocol"));
    auto* Left = Ask.findChild<QSpinBox*>(QStringLiteral("edtLeft"));
    ASSERT_TRUE(List && Label && Address && Protocol && Left);
    EXPECT_EQ(State->Alive, 1) << "WLED is chosen first: looking starts at once";
    EXPECT_FALSE(List->isHidden());

    State->Found = {
        {"Desk strip", "10.0.0.7", 80}, {"Desk strip", "10.0.1.7", 80}, {"Attic", "10.0.0.9", 80}};
    // The two entries named Desk strip become one row, and Attic, found last, is listed first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return List->count() == 2; }, 3000));
    EXPECT_EQ(List->item(0)->text(), QStringLiteral("Attic  (10.0.0.9)"));
    // Picking a row fills the address field with its address and proposes its LED count.
    List->setCurrentRow(1);
    EXPECT_EQ(Address->text(), QStringLiteral("10.0.0.7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Left->value() == 11; }, 3000))
        << "the picked controller's LED count is proposed";

    State->Found.pop_back(); // the attic leaves; the pick stays
    ASSERT_TRUE(QTest::qWaitFor([&] { return List->count() == 1; }, 3000));
    // After the list refreshes, the pick follows the same controller to its new row.
    EXPECT_EQ(List->currentRow(), 0);
    EXPECT_EQ(Address->text(), QStringLiteral("10.0.0.7"));

    Protocol->setCurrentIndex(1); // DDP: no looking
    EXPECT_EQ(State->Alive, 0);
    EXPECT_TRUE(List->isHidden());

    State->Found.clear();
    State->Searching = false;
    // Back on WLED a new finder starts; with Searching false the label reports mDNS as unavailable
    // and the list stays empty.
    Protocol->setCurrentIndex(0);
    EXPECT_EQ(State->Alive, 1);
    EXPECT_EQ(Label->text(), QStringLiteral("无法在网络上查找 WLED（mDNS 不可用）"));
    EXPECT_EQ(List->count(), 0);
}
