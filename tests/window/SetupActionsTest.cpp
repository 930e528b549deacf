// The bind and settings actions of the main window: the window hides behind the modal dialog
// and comes back, a bound controller turns offline (it is then looked for by its new ID), and
// after the settings dialog the hot key is registered anew and the set-config frame is sent at
// once unless the controller is offline.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"
#include "devicelink/Protocol.h"
#include "dialogs/FrmConfig.h"
#include "session/LightSession.h"
#include "support/fakes/FakeAutoStart.h"
#include "support/fakes/FakeFirewallRepair.h"

namespace {

// A dialog that runs Script once it is on screen and closes with the result Script returns.
class TScriptedDialog final : public QDialog {
public:
    // Script runs later from showEvent; its int becomes the dialog's result.
    TScriptedDialog(QWidget* Parent, std::function<int()> Script)
        : QDialog(Parent), FScript(std::move(Script))
    {
    }

protected:
    void showEvent(QShowEvent* Event) override
    {
        QDialog::showEvent(Event);
        // Deferred with a zero timer so Script runs from the event loop after the show completes,
        // inside the dialog's modal loop; done then ends that loop with Script's result.
        QTimer::singleShot(0, this, [this] { done(FScript()); });
    }

private:
    std::function<int()> FScript;
};

// What a scripted dialog saw while it was open.
struct TDialogVisit {
    // Starts true, so a script that never ran fails the "window hides" checks instead of passing
    // them.
    bool WindowVisible = true;
    QWidget* Parent = nullptr;
    // The address of the port object the dialog maker was given, compared by identity with the one
    // the test supplied.
    void* Port = nullptr;
};

class SetupActionsTest : public WindowTest {
protected:
    // Opens the window with the controller socket as the device and the given dialog makers;
    // the frame timer is stopped before it ever ticks, so only the actions under test send.
    void OpenWindow(const std::string& IniLines, TSetupServices Setup)
    {
        // TSetupServices holds a unique_ptr, so it cannot be copied into a std::function; holding
        // it in a shared_ptr makes the lambda copyable, and the services are moved out when the
        // window is built.
        auto Shared = std::make_shared<TSetupServices>(std::move(Setup));
        FCustomizePorts = [this](TLightSessionPorts& Ports) {
            // Points the session's device port at the loopback controller, so every frame the
            // window sends can be read back with FController.Receive.
            Ports.DevicePort = FController.Port();
        };
        FCustomize = [Shared](TMainWindowServices& S) { S.Setup = std::move(*Shared); };
        Open(IniLines);
        FForm->FrameTimer().stop();
        // Counts calls instead of registering a real hot key.
        FForm->OnHotkeyChanged = [this] { ++FHotkeyRegistrations; };
    }

    // Keeps only set-config packets out of what the controller has received, in arrival order.
    std::vector<TProtocolPacket> SetConfigFrames()
    {
        std::vector<TProtocolPacket> Result;
        for (const TProtocolPacket& P : FController.Receive())
            if (P.CmdID == CMD_SET_CONFIG)
                Result.push_back(P);
        return Result;
    }

    TLoopbackPort FController;
    TDialogVisit FVisit;
    int FHotkeyRegistrations = 0;
};

TEST_F(SetupActionsTest, BindingWizardHidesTheWindowAndAnOkMakesTheControllerOffline)
{
    struct TCase {
        const char* Name;
        int Result;
        TDeviceStatus Expected;
        const char* ShownSn;
    };
    const TCase Cases[] = {
        {"finished", QDialog::Accepted, TDeviceStatus::dsOffline, "HV0042"},
        {"closed", QDialog::Rejected, TDeviceStatus::dsUnbound, "(未绑定设备)"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Firewall = std::make_unique<TFakeFirewallRepair>();
        // Address taken before ownership moves into Setup, so it can be compared with the port the
        // wizard receives.
        void* FirewallPort = Firewall.get();
        TSetupServices Setup;
        Setup.Firewall = std::move(Firewall);
        Setup.MakeBindDevice = [this, &C](QWidget* Parent, TAmbientConfig& Config,
                                          IFirewallRepair& Port) -> std::unique_ptr<QDialog> {
            return std::make_unique<TScriptedDialog>(Parent, [this, &C, Parent, &Config, &Port] {
                // Recorded while the wizard is open, so the window's visibility here is its state
                // during the modal dialog.
                FVisit = {Parent->isVisible(), Parent, &Port};
                if (C.Result == QDialog::Accepted) {
                    // What the wizard's bind does: the new identity, saved.
                    Config.DeviceID = "HV0042";
                    Config.Save();
                }
                return C.Result;
            });
        };
        OpenWindow({}, std::move(Setup));
        // An empty settings file has no device ID, so every case starts unbound.
        ASSERT_EQ(FForm->Session().Loop().DeviceStatus(), TDeviceStatus::dsUnbound);

        QTest::mouseClick(Button(QStringLiteral("btnBindDevice")), Qt::LeftButton);

        EXPECT_FALSE(FVisit.WindowVisible) << "the window hides while the wizard is open";
        EXPECT_EQ(FVisit.Parent, FForm.get());
        EXPECT_EQ(FVisit.Port, FirewallPort) << "the wizard gets the program's firewall repair";
        EXPECT_TRUE(FForm->isVisible());
        EXPECT_EQ(FForm->Session().Loop().DeviceStatus(), C.Expected);
        EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblSn"))->text(),
                  QString::fromUtf8(C.ShownSn));
        // Each case opens a fresh window; the old one is destroyed first.
        FForm.reset();
    }
}

TEST_F(SetupActionsTest, SettingsDialogRegistersTheHotKeyAndPushesUnlessOffline)
{
    struct TCase {
        const char* Name;
        const char* IniLines;
        // When true, a ping answer is delivered before the dialog opens, so the controller counts
        // as online.
        bool Answer; // the controller has answered before the dialog opens
        TDeviceStatus Status;
        bool Pushed;
    };
    const TCase Cases[] = {
        {"unbound", "", false, TDeviceStatus::dsUnbound, true},
        {"offline", "[Device]\nDeviceID=HV0042\n", false, TDeviceStatus::dsOffline, false},
        {"online", "[Device]\nDeviceID=HV0042\n", true, TDeviceStatus::dsOnline, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSetupServices Setup;
        Setup.MakeConfig = [this](QWidget* Parent, TAmbientConfig& Config,
                                  IAutoStart& Port) -> std::unique_ptr<QDialog> {
            return std::make_unique<TScriptedDialog>(Parent, [this, Parent, &Config, &Port] {
                FVisit = {Parent->isVisible(), Parent, &Port};
                // The payload checked below is 0x003C, which is 60 seconds.
                Config.AutoOffSecs = 2; // one minute
                return QDialog::Accepted;
            });
        };
        OpenWindow(C.IniLines, std::move(Setup));
        if (C.Answer) {
            TProtocolPacket Answer;
            // Builds a ping packet and parses it back, giving a valid answer without a real
            // controller.
            ASSERT_TRUE(TProtocol::ParsePacket(TProtocol::BuildPacket(CMD_PING), Answer));
            FForm->Session().Loop().OnPacket(Answer, "127.0.0.1");
            FForm->Session().Loop().ProcessInbox();
        }
        ASSERT_EQ(FForm->Session().Loop().DeviceStatus(), C.Status);
        FController.Receive(); // nothing from before the dialog counts

        QTest::mouseClick(Button(QStringLiteral("btnConfig")), Qt::LeftButton);

        EXPECT_FALSE(FVisit.WindowVisible);
        EXPECT_NE(FVisit.Port, nullptr) << "the dialog gets an autostart manager";
        EXPECT_TRUE(FForm->isVisible());
        // Exactly one registration for each accepted settings dialog, whatever the device status.
        EXPECT_EQ(FHotkeyRegistrations, 1);
        const std::vector<TProtocolPacket> Frames = SetConfigFrames();
        if (C.Pushed) {
            ASSERT_EQ(Frames.size(), 1u);
            EXPECT_EQ(Frames[0].Payload, (TBytes{0x00, 0x3C})) << "60 s, big-endian";
        } else {
            EXPECT_TRUE(Frames.empty());
        }
        FForm.reset();
        // Reset by hand because the fixture object lives across all cases.
        FHotkeyRegistrations = 0;
    }
}

TEST_F(SetupActionsTest, RealSettingsDialogSavesThroughTheWindow)
{
    std::vector<std::string> EntryNames;
    TSetupServices Setup;
    // Records the name the window passes when it creates the autostart manager and hands back a
    // fake.
    Setup.AutoRun = [&EntryNames](const std::string& Name) {
        EntryNames.push_back(Name);
        return std::make_unique<TFakeAutoStart>();
    };
    Setup.MakeConfig = [](QWidget* Parent, TAmbientConfig& Config,
                          IAutoStart& AutoRun) -> std::unique_ptr<QDialog> {
        return std::make_unique<TfrmConfig>(Config, AutoRun, Parent);
    };
    OpenWindow({}, std::move(Setup));
    FController.Receive();

    bool Driven = false;
    // Queued before ShowConfigForm blocks, so it runs inside the dialog's modal loop; it finds the
    // visible settings dialog among the top-level windows and drives it.
    QTimer::singleShot(0, [&Driven] {
        TfrmConfig* Dialog = nullptr;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* D = qobject_cast<TfrmConfig*>(W); D && D->isVisible())
                Dialog = D;
        // A failed ASSERT here only leaves the lambda, so Driven stays false and the check after
        // ShowConfigForm catches it.
        ASSERT_NE(Dialog, nullptr) << "the settings dialog is open";
        // Index 3 is stored as AutoOffSecs 3, which the frame sends as 0x00B4, that is 180
        // seconds.
        Dialog->findChild<QComboBox*>(QStringLiteral("cbbDelayOff"))->setCurrentIndex(3);
        QTest::mouseClick(Dialog->findChild<QPushButton*>(QStringLiteral("btnSave")),
                          Qt::LeftButton);
        Driven = true;
    });
    FForm->Setup().ShowConfigForm();

    ASSERT_TRUE(Driven);
    EXPECT_EQ(EntryNames, std::vector<std::string>{"Halavane"});
    EXPECT_EQ(Saved().AutoOffSecs, 3);
    const std::vector<TProtocolPacket> Frames = SetConfigFrames();
    ASSERT_EQ(Frames.size(), 1u);
    EXPECT_EQ(Frames[0].Payload, (TBytes{0x00, 0xB4})) << "three minutes";
    EXPECT_EQ(FHotkeyRegistrations, 1);
}

TEST_F(SetupActionsTest, WithoutDialogMakersTheActionsDoNothing)
{
    // Default services have no dialog makers, so both actions must leave the window, the status
    // and the hot key untouched.
    OpenWindow({}, TSetupServices{});
    FForm->Setup().ShowBindingForm();
    FForm->Setup().ShowConfigForm();
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(FForm->Session().Loop().DeviceStatus(), TDeviceStatus::dsUnbound);
    EXPECT_EQ(FHotkeyRegistrations, 0);
}

} // namespace

TEST_F(SetupActionsTest, TheStatusPillOpensTheWizardOnlyWhileNoControllerIsBound)
{
    const struct {
        const char* Name;
        const char* Ini;
        // Turns the light off through the session before the pill is clicked.
        bool LightOff;
        int WizardRuns;
    } Cases[] = {
        {"unbound", "", false, 1},
        {"unbound, light off", "", true, 0},
        {"bound, light off", "[Device]\nDeviceID=HV0042", true, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        int Runs = 0;
        TSetupServices Setup;
        Setup.MakeBindDevice = [&Runs](QWidget* Parent, TAmbientConfig&,
                                       IFirewallRepair&) -> std::unique_ptr<QDialog> {
            ++Runs;
            return std::make_unique<TScriptedDialog>(Parent, [] { return QDialog::Rejected; });
        };
        OpenWindow(C.Ini, std::move(Setup));
        // Toggling from the start state sets the loop's shutdown flag, which the pill click must
        // clear again.
        if (C.LightOff)
            FForm->Session().ToggleLight();
        TStyledButton* Pill = Button(QStringLiteral("btnDeviceState"));
        ASSERT_TRUE(Pill->isVisible());
        QTest::mouseClick(Pill, Qt::LeftButton);
        EXPECT_EQ(Runs, C.WizardRuns);
        // The pill of the switched-off light switches it on instead.
        EXPECT_FALSE(FForm->Session().Loop().ShutdownFlag());
        FForm.reset();
    }
}
