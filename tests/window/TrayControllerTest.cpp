// The window's tray, close and hot-key behaviour on the offscreen platform (no tray there, so
// tray tips take the notice path), with a scripted hot-key backend.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "i18n/Language.h"
#include "session/LightSession.h"
#include "settings/AmbientConfig.h"
#include "settings/ConfigPaths.h"
#include "support/fakes/FakeHotKeyBackend.h"
#include "ui/MainWindow.h"
#include "ui/SetupActions.h"
#include "ui/TrayController.h"

namespace {

// Each test builds a fresh window over a temporary settings folder. It records dialogs, notices
// and hot-key calls instead of showing or registering anything real.
class TrayControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FAppData.isValid());
        // APPDATA points at this test's own temporary folder from here until TearDown unsets it.
        qputenv("APPDATA", FAppData.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // The window goes first, so it is destroyed while the environment and language it was
        // built under still hold; the language is then reset to Chinese because it is
        // process-wide.
        FForm.reset();
        TAmbientConfig Scratch;
        ApplyLanguage(TLanguageType::ltZH, Scratch);
        qunsetenv("APPDATA");
    }

    // The window over settings with IniLines (English, controller 127.0.0.1:9) and a scripted
    // hot key answering Result, with PendingPresses waiting at registration.
    void Open(const std::string& IniLines, THotKeyResult Result = THotKeyResult::hkrOk,
              int PendingPresses = 0)
    {
        ASSERT_TRUE(EnsureConfigDirectory());
        {
            // The inner scope closes the stream, so the file is flushed before Load reads it back.
            std::ofstream Ini(GetConfigPath("config.ini"));
            Ini << "[Network]\nIP=127.0.0.1\n[Device]\nLanguage=1\n" << IniLines << "\n";
        }
        FConfig = std::make_unique<TAmbientConfig>();
        FConfig->Load();
        TLightSessionPorts Ports;
        Ports.CommPort = 0;
        Ports.DevicePort = 9; // discard: nothing listens there on 127.0.0.1
        TMainWindowServices S(*FConfig,
                              std::make_unique<TLightSession>(*FConfig, std::move(Ports)));
        S.Monitors = [] { return std::vector<TMonitorRect>{{0, 0, 1920, 1080}}; };
        S.Dialogs.ShowMessage = [this](QWidget*, const QString& Text) { FMessages << Text; };
        S.Dialogs.OpenUrl = [this](const QString& Url) {
            FUrls << Url;
            return true;
        };
        S.ShowNotice = [this](const QString& Text) { FNotices << Text; };
        // The fake backend shares FHotKeyLog, so a test that replaces the log before calling Open
        // gets a fresh record for that window.
        auto HotKey = std::make_unique<TFakeHotKeyBackend>(FHotKeyLog, Result, PendingPresses);
        // The raw pointer is taken before ownership moves into the services; tests use it only
        // while FForm exists.
        FHotKey = HotKey.get();
        S.HotKey = std::move(HotKey);
        FForm = std::make_unique<TMainWindow>(std::move(S));
        // Registration is called explicitly after construction; any PendingPresses reach the
        // window at this point.
        FForm->Tray().RegisterHotKey();
    }

    QAction* TrayItem(const char* Name) const
    {
        // Returns nullptr when the menu has no action with that object name.
        return FForm->Tray().Menu()->findChild<QAction*>(QString::fromLatin1(Name));
    }

    QTemporaryDir FAppData;
    std::unique_ptr<TAmbientConfig> FConfig;
    std::unique_ptr<TMainWindow> FForm;
    std::shared_ptr<THotKeyLog> FHotKeyLog = std::make_shared<THotKeyLog>();
    TFakeHotKeyBackend* FHotKey = nullptr;
    QStringList FMessages, FUrls, FNotices;
};

const char* const CTRL_F1 = "[Hotkey]\nToggleEnabled=1\nToggle=16496"; // 0x4000 + 0x70

} // namespace

TEST_F(TrayControllerTest, TrayMenuItemsInOrderWithTheirCaptions)
{
    Open("");
    ASSERT_NE(FForm->Tray().Icon(), nullptr);
    EXPECT_TRUE(FForm->Tray().Icon()->isVisible());
    EXPECT_EQ(FForm->Tray().Icon()->contextMenu(), FForm->Tray().Menu());
    // Emitting aboutToShow, as a real popup would, means anything the controller does just before
    // showing has already run when the items are read.
    emit FForm->Tray().Menu()->aboutToShow();

    const QList<QAction*> Items = FForm->Tray().Menu()->actions();
    const struct {
        const char* Name;
        bool Separator;
    } Expected[] = {{"N1", false}, {"N6", false}, {"N5", false}, {"N7", true},
                    {"N4", false}, {"N8", false}, {"N3", true},  {"N2", false}};
    // The count must match exactly, so an extra or missing item fails here before the names are
    // compared.
    ASSERT_EQ(Items.size(), static_cast<qsizetype>(std::size(Expected)));
    for (std::size_t i = 0; i < std::size(Expected); ++i) {
        EXPECT_EQ(Items[static_cast<qsizetype>(i)]->objectName(),
                  QString::fromLatin1(Expected[i].Name));
        EXPECT_EQ(Items[static_cast<qsizetype>(i)]->isSeparator(), Expected[i].Separator);
    }
    EXPECT_EQ(TrayItem("N1")->text(), QStringLiteral("Show Window"));
    EXPECT_EQ(TrayItem("N5")->text(), QStringLiteral("Settings"));
    EXPECT_EQ(TrayItem("N4")->text(), QStringLiteral("Contact Us"));
    EXPECT_EQ(TrayItem("N2")->text(), QStringLiteral("Exit"));
    // The bind and update items carry their actions' captions.
    for (const auto& [Item, Action] : {std::pair{"N6", "actBindDevice"}, {"N8", "actUpgrade"}}) {
        auto* Source = FForm->findChild<QAction*>(QString::fromLatin1(Action));
        ASSERT_NE(Source, nullptr) << Action;
        EXPECT_EQ(TrayItem(Item)->text(), Source->text()) << Item;
    }
}

TEST_F(TrayControllerTest, TrayItemsRunTheirActions)
{
    Open("");
    auto* Bind = FForm->findChild<QAction*>(QStringLiteral("actBindDevice"));
    auto* Upgrade = FForm->findChild<QAction*>(QStringLiteral("actUpgrade"));
    auto* Config = FForm->findChild<QAction*>(QStringLiteral("actConfig"));
    ASSERT_TRUE(Bind && Upgrade && Config);
    // Only whether they run: the real handlers would open a dialog or reach the network.
    QObject::disconnect(Bind, &QAction::triggered, nullptr, nullptr);
    QObject::disconnect(Upgrade, &QAction::triggered, nullptr, nullptr);
    QObject::disconnect(Config, &QAction::triggered, nullptr, nullptr);
    QSignalSpy BindRuns(Bind, &QAction::triggered);
    QSignalSpy UpgradeRuns(Upgrade, &QAction::triggered);
    QSignalSpy ConfigRuns(Config, &QAction::triggered);

    TrayItem("N6")->trigger();
    TrayItem("N8")->trigger();
    TrayItem("N5")->trigger();
    // "Contact Us" opens its page through Dialogs.OpenUrl, which is recorded in FUrls; the English
    // language shows up as lang=en.
    TrayItem("N4")->trigger();
    EXPECT_EQ(BindRuns.size(), 1);
    EXPECT_EQ(UpgradeRuns.size(), 1);
    EXPECT_EQ(ConfigRuns.size(), 1) << "\"Settings\" opens the settings dialog";
    ASSERT_EQ(FUrls.size(), 1);
    EXPECT_TRUE(FUrls[0].contains(QStringLiteral("/me.html?lang=en"))) << FUrls[0].toStdString();
}

TEST_F(TrayControllerTest, CloseHidesInTheTrayAndTheLightGoesOn)
{
    Open("");
    FForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    // close() returns false because the close is refused: the window only hides, while the tray
    // icon, frame timer and device endpoint stay alive.
    EXPECT_FALSE(FForm->close());
    EXPECT_FALSE(FForm->isVisible());
    EXPECT_TRUE(FForm->Tray().Icon()->isVisible());
    EXPECT_TRUE(FForm->FrameTimer().isActive());
    ASSERT_NE(FForm->Session().Endpoint(), nullptr);

    // The tray icon's click and its first item bring it back in its normal state.
    FForm->showMinimized();
    FForm->hide();
    // Emitting activated with Trigger stands for a left click on the tray icon.
    emit FForm->Tray().Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_FALSE(FForm->isMinimized());
    FForm->close();
    TrayItem("N1")->trigger();
    EXPECT_TRUE(FForm->isVisible());
}

TEST_F(TrayControllerTest, ActivationMessageShowsTheWindow)
{
    Open("");
    // AppMessage answers true only for the activation string; any other text is ignored and the
    // window stays hidden.
    EXPECT_FALSE(FForm->AppMessage(QStringLiteral("SOMETHING_ELSE")));
    EXPECT_FALSE(FForm->isVisible());
    EXPECT_TRUE(FForm->AppMessage(QStringLiteral("HALO_ACTIVATE")));
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_FALSE(FForm->isMinimized());
}

TEST_F(TrayControllerTest, ExitEndsTheLoopAlthoughCloseIsRefused)
{
    Open("");
    FForm->show();
    // The zero-delay timer fires only once exec has started, so Exit is triggered from inside the
    // running loop.
    QTimer::singleShot(0, FForm.get(), [this] { TrayItem("N2")->trigger(); });
    // A safety net: a refused close would keep the loop running.
    QTimer Guard;
    Guard.setSingleShot(true);
    // If the loop is still running after 3 s, it is ended with 7, and the check on exec's result
    // fails instead of hanging.
    QObject::connect(&Guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    Guard.start(3000);
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(TrayControllerTest, RegistersTheStoredKeyOnlyWhenEnabledAndSet)
{
    const struct {
        const char* Ini;
        std::vector<std::uint16_t> Registered;
    } Cases[] = {
        {CTRL_F1, {0x4070}},
        {"[Hotkey]\nToggleEnabled=1\nToggle=41025", {0xA041}}, // Shift+Alt+A
        {"[Hotkey]\nToggleEnabled=1\nToggle=0", {}},
        {"[Hotkey]\nToggleEnabled=0\nToggle=16496", {}},
    };
    for (const auto& C : Cases) {
        // A fresh log before each Open, because the fake backend copies whatever log FHotKeyLog
        // holds when Open runs.
        FHotKeyLog = std::make_shared<THotKeyLog>();
        Open(C.Ini);
        // 16496 is registered as 0x4070 and 41025 as 0xA041. A zero key or a disabled toggle
        // registers nothing.
        EXPECT_EQ(FHotKeyLog->Registered, C.Registered) << C.Ini;
        // The unregister happens even in the cases that register nothing.
        EXPECT_GE(FHotKeyLog->Unregistered, 1) << "the old key goes first";
        EXPECT_TRUE(FNotices.isEmpty()) << C.Ini;
        // Destroying the window before the next case keeps two windows and two backends from
        // existing at once.
        FForm.reset();
    }
}

TEST_F(TrayControllerTest, AKeyThatCannotBeHadGivesTheTrayTipForItsCause)
{
    const struct {
        THotKeyResult Result;
        const char* Tip;
    } Cases[] = {
        {THotKeyResult::hkrRefused,
         "Hotkey\nHotkey registration failed, it may be in use by another program."},
        // No portal or no such key: nothing suggests that another program holds it.
        {THotKeyResult::hkrUnsupported, "Hotkey\nThis hotkey cannot be used on this desktop."},
    };
    for (const auto& C : Cases) {
        FNotices.clear();
        Open(CTRL_F1, C.Result);
        // A failed registration gives exactly one notice: a title line, then the cause's text.
        ASSERT_EQ(FNotices.size(), 1);
        EXPECT_EQ(FNotices[0].toStdString(), C.Tip);
        // The light is still on after the failure: ShutdownFlag stays false.
        EXPECT_FALSE(FForm->Session().Loop().ShutdownFlag());
        FForm.reset();
    }
}

TEST_F(TrayControllerTest, EachPressTogglesTheLight)
{
    // One press already waited when the key was registered.
    Open(CTRL_F1, THotKeyResult::hkrOk, 1);
    // The press waiting at registration has already toggled the light off, so the flag is true
    // before any scripted press.
    EXPECT_TRUE(FForm->Session().Loop().ShutdownFlag());
    FHotKey->Press();
    // The toggle reaches the session through the event loop, so qWaitFor keeps processing events
    // for up to 2 s until the flag flips.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !FForm->Session().Loop().ShutdownFlag(); }, 2000));
    FHotKey->Press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return FForm->Session().Loop().ShutdownFlag(); }, 2000));
    // Only the toggle id acts; any other id leaves the flag as it was.
    FForm->Tray().HotKeyPressed(HOTKEY_ID_TOGGLE + 1); // some other key: nothing
    EXPECT_TRUE(FForm->Session().Loop().ShutdownFlag());
}

TEST_F(TrayControllerTest, TheKeyIsGivenBackWhenTheWindowGoes)
{
    Open(CTRL_F1);
    const int Before = FHotKeyLog->Unregistered;
    FForm.reset();
    // Destroying the window unregisters exactly once more than registration already did.
    EXPECT_EQ(FHotKeyLog->Unregistered, Before + 1);
}
