// The windows on a small screen: 1280 x 720 at scale 1.5 leaves 853 x 480 of the program's
// pixels. Each window's frame lies inside the screen's free area, and what does not fit
// scrolls into view, also as the keyboard moves the focus there.
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "X11WindowTest.h"
#include "dialogs/FrmBindDevice.h"
#include "dialogs/FrmConfig.h"
#include "ports/AutoStart.h"
#include "ports/FirewallRepair.h"

namespace {

std::string Describe(const QRect& R)
{
    return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) +
           "x" + std::to_string(R.height());
}

// Shows Window and checks that its frame lies inside the free area of its screen.
void ExpectInsideScreen(QWidget& Window)
{
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    const QRect Area = Window.screen()->availableGeometry();
    const QRect Frame = Window.frameGeometry();
    EXPECT_TRUE(Area.contains(Frame)) << Window.objectName().toStdString() << ": frame "
                                      << Describe(Frame) << " outside " << Describe(Area);
}

// Whether any part of Control can be seen in its window now.
bool Seen(const QWidget& Control)
{
    return !Control.visibleRegion().isEmpty();
}

} // namespace

TEST_F(X11WindowTest, TheMainWindowStaysOnASmallScreenAndScrolls)
{
    Open();
    ASSERT_LT(FForm->screen()->availableGeometry().width(), 905)
        << "the screen must be smaller than the window for this test";
    ExpectInsideScreen(*FForm);
    auto* Scroll = FForm->findChild<QScrollArea*>(QStringLiteral("scrWindowFit"));
    ASSERT_NE(Scroll, nullptr);
    TStyledButton* LastIcon = Button(QStringLiteral("btnShutdown"));
    Scroll->ensureWidgetVisible(LastIcon);
    EXPECT_TRUE(Seen(*LastIcon)) << "the icon row can be scrolled into view";
    LastIcon->click(); // and still works there
    EXPECT_TRUE(FForm->Session().Loop().ShutdownFlag());
}

TEST_F(X11WindowTest, TheDialogsStayOnASmallScreenAndTheKeyboardReachesSave)
{
    TAmbientConfig Config;
    Config.ESP32IP = "127.0.0.1";
    TNullAutoStart AutoRun;
    TfrmConfig Settings(Config, AutoRun);
    ExpectInsideScreen(Settings);
    Settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Settings));
    auto* Save = Settings.findChild<QWidget*>(QStringLiteral("btnSave"));
    ASSERT_NE(Save, nullptr);
    ASSERT_TRUE(TabTo(Save)) << "Tab never reached Save";
    EXPECT_TRUE(Seen(*Save)) << "the focused Save button scrolled into view";

    TNullFirewallRepair Firewall;
    TBroadcastScope Nowhere;
    Nowhere.LocalIPs = [] { return std::vector<std::string>{}; };
    Nowhere.LimitedBroadcastIP = "";
    TfrmBindDevice Wizard(Config, Firewall, nullptr, Nowhere);
    ExpectInsideScreen(Wizard);
}
