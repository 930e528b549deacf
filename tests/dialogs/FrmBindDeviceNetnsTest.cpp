/*
 * Runs the bind wizard against the virtual controller over a real network, with the program on one
 * side of a private network namespace pair and the controller on the other. The fixture skips when
 * namespaces cannot be created, moves the test thread into the program side, checks its only
 * address and keeps settings in a temporary folder. Each test opens the wizard and starts the
 * search, then waits for answers with Qt's event-processing waits and checks the buttons, captions
 * and saved settings.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "MessageLog.h"
#include "NetnsLab.h"
#include "devicelink/LocalAddresses.h"
#include "dialogs/FrmBindDevice.h"
#include "settings/AmbientConfig.h"
#include "support/TempFolder.h"
#include "support/fakes/FakeFirewallRepair.h"
#include "ui/StyledButton.h"

#ifndef HALOVANE_SIM_PATH
#error "HALOVANE_SIM_PATH must name the virtual controller program"
#endif

namespace {

// The ID the virtual controller is started with; buttons and saved settings are checked against
// it.
constexpr const char* SIM_ID = "HVNS0001";

// The wizard on the program side of a private network, the virtual controller on the other.
class BindWizardNetns : public ::testing::Test {
protected:
    std::unique_ptr<TNetnsLab> Lab;
    // Held optional so they are made only after the namespace is entered and its address has been
    // checked.
    std::optional<TTempAppData> AppData;
    std::optional<TAmbientConfig> Config;
    TFakeFirewallRepair Firewall;
    TMessageLog Log;
    std::unique_ptr<TfrmBindDevice> Wizard;

    void SetUp() override
    {
        try {
            // When the lab cannot be built the test is skipped rather than failed.
            Lab = std::make_unique<TNetnsLab>();
        } catch (const TNetnsUnavailable& E) {
            GTEST_SKIP() << "network namespaces cannot be created here (" << E.what()
                         << "); the wizard's network test needs root and iproute2";
        }
        Lab->EnterProgramNamespace();
        // From here on this thread's sockets live in the program namespace: its only
        // address must be ours, or nothing may be sent at all.
        ASSERT_EQ(GetInterfaceIPv4Addresses(), std::vector<std::string>{TNetnsLab::PROGRAM_IP});
        AppData.emplace();
        Config.emplace();
        // An address unlike the controller's, so the bind is seen to overwrite it.
        Config->ESP32IP = "10.200.7.99";
    }

    void TearDown() override
    {
        Wizard.reset(); // its endpoint closes inside the namespace
        // The lab goes last, after everything opened inside it.
        Lab.reset();
    }

    // An endpoint is required, since without one no answer could arrive; replacing Messages
    // records each box in Log.
    void OpenWizardAndSearch()
    {
        Wizard = std::make_unique<TfrmBindDevice>(*Config, Firewall);
        Wizard->Messages = Log.Boxes();
        ASSERT_TRUE(Wizard->HasEndpoint());
        Wizard->show();
        Wizard->findChild<TStyledButton*>(QStringLiteral("btnStartSearch"))->click();
    }

    TStyledButton* DeviceButton(int Index) const
    {
        return Wizard->findChild<TStyledButton*>(QStringLiteral("btnDevice%1").arg(Index));
    }
    QString Caption(const char* Name) const
    {
        return Wizard->findChild<QLabel*>(QString::fromLatin1(Name))->text();
    }
    static TAmbientConfig Saved()
    {
        TAmbientConfig C;
        C.Load();
        return C;
    }
};

} // namespace

TEST_F(BindWizardNetns, FoundControllerIsShownAndBoundByItsButton)
{
    Lab->StartController(HALOVANE_SIM_PATH, SIM_ID);
    OpenWizardAndSearch();
    // qWaitFor keeps processing events, so the answers and the search timer can make the button
    // meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return DeviceButton(0) != nullptr; }, 10000))
        << "no controller answered the discovery";
    EXPECT_EQ(DeviceButton(0)->text(), QStringLiteral("序列号:HVNS0001\nIP:10.200.7.2"));
    EXPECT_FALSE(Wizard->ErrorPanelShown());

    DeviceButton(0)->click();
    EXPECT_EQ(Caption("lblSn"), QStringLiteral("HVNS0001"));
    EXPECT_EQ(Caption("lblIP"), QStringLiteral("10.200.7.2"));
    Wizard->findChild<TStyledButton*>(QStringLiteral("btnBind"))->click();
    EXPECT_TRUE(Log.Shown.empty());
    EXPECT_EQ(Wizard->CurStep(), 3);
    EXPECT_EQ(Saved().DeviceID, SIM_ID);
    EXPECT_EQ(Saved().ESP32IP, "10.200.7.2");

    Wizard->findChild<TStyledButton*>(QStringLiteral("btnFinish"))->click();
    EXPECT_EQ(Wizard->result(), QDialog::Accepted);
}

TEST_F(BindWizardNetns, LoneControllerIsBoundWithoutAClick)
{
    Lab->StartController(HALOVANE_SIM_PATH, SIM_ID);
    OpenWizardAndSearch();
    // Waits only for the list, not a button: binding a lone controller needs no pick.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Wizard->Search().Devices().GetDeviceCount() == 1; }, 10000));
    Wizard->findChild<TStyledButton*>(QStringLiteral("btnBind"))->click();
    EXPECT_TRUE(Log.Shown.empty());
    EXPECT_EQ(Wizard->CurStep(), 3);
    EXPECT_EQ(Caption("lblSn"), QStringLiteral("HVNS0001"));
    EXPECT_EQ(Saved().DeviceID, SIM_ID);
    EXPECT_EQ(Saved().ESP32IP, "10.200.7.2");
}

TEST_F(BindWizardNetns, SilenceShowsTheErrorPanelAfterFiveSecondsAndALateAnswerHidesIt)
{
    QElapsedTimer Clock;
    Clock.start();
    OpenWizardAndSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Wizard->ErrorPanelShown(); }, 9000));
    // The panel must not appear before about five seconds have passed since the wizard opened.
    EXPECT_GE(Clock.elapsed(), 4990) << "the panel waits for five seconds of silence";
    // The panel lists the program side's own address, 10.200.7.1.
    EXPECT_EQ(Caption("lblErrorLocalIP"), QStringLiteral("3.  本机 IP：10.200.7.1"));

    Lab->StartController(HALOVANE_SIM_PATH, SIM_ID);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !Wizard->ErrorPanelShown() && DeviceButton(0) != nullptr; }, 10000));
    EXPECT_EQ(DeviceButton(0)->text(), QStringLiteral("序列号:HVNS0001\nIP:10.200.7.2"));

    // The controller goes silent again: the list is not empty, so the panel stays away.
    Lab->StopController();
    // With a device listed, the panel must stay hidden while the controller is silent.
    QTest::qWait(1500);
    EXPECT_FALSE(Wizard->ErrorPanelShown());
}
