// The windows under a window manager, which frames them once they are first shown: the whole
// frame, title bar and borders included, lies inside the screen's free area, and what matters
// (the icon row, Save) can be reached there. On a screen large enough the windows keep their
// designed size and do not scroll. Built once per screen; the suite's name says which.
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "X11WindowTest.h"
#include "dialogs/FrmBindDevice.h"
#include "dialogs/FrmConfig.h"
#include "ports/AutoStart.h"
#include "ports/FirewallRepair.h"
#include "ui/MainLayout.h"

class HALOVANE_FRAMED_SUITE : public X11FramedWindowTest {};

namespace {

std::string Describe(const QRect& R)
{
    return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) +
           "x" + std::to_string(R.height());
}

// The window's frame as the window system has it now (the widget's copy can lag).
QRect FrameOf(const QWidget& Window)
{
    return Window.windowHandle()->frameGeometry();
}

// Whether the window has its frame: one around it (not the tiny one it starts in).
bool Framed(const QWidget& Window)
{
    const QRect Frame = FrameOf(Window);
    return Frame != Window.geometry() && Frame.contains(Window.geometry());
}

// Shows Window, waits until the window manager has framed it and the frame has come to rest
// inside the free area of its screen, and checks that it stays there.
void ExpectFrameInsideScreen(QWidget& Window)
{
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(Window); }, 5000))
        << Window.objectName().toStdString() << " got no frame: " << Describe(FrameOf(Window))
        << " around " << Describe(Window.geometry());
    const QRect Area = Window.screen()->availableGeometry();
    (void)QTest::qWaitFor([&] { return Area.contains(FrameOf(Window)); }, 3000);
    QTest::qWait(100); // nothing moves it out again
    EXPECT_TRUE(Area.contains(FrameOf(Window)))
        << Window.objectName().toStdString() << ": frame " << Describe(FrameOf(Window))
        << " (window " << Describe(Window.geometry()) << ") outside " << Describe(Area);
}

// The part of Control that can be seen, on the desktop.
QRect SeenOnScreen(const QWidget& Control)
{
    const QRect Seen = Control.visibleRegion().boundingRect();
    return QRect(Control.mapToGlobal(Seen.topLeft()), Seen.size());
}

// Whether Control can be seen whole, inside its screen's free area.
bool WholeOnScreen(const QWidget& Control)
{
    return Control.visibleRegion() == QRegion(Control.rect()) &&
           Control.screen()->availableGeometry().contains(SeenOnScreen(Control));
}

QScrollArea* FitScroll(const QWidget& Window)
{
    return Window.findChild<QScrollArea*>(QStringLiteral("scrWindowFit"),
                                          Qt::FindDirectChildrenOnly);
}

// Whether the designed size with the frame fits the screen: else the window must scroll.
bool RoomFor(const QWidget& Window, const QSize& Design)
{
    const QSize Frame = FrameOf(Window).size() - Window.geometry().size();
    return Window.screen()->availableGeometry().size().expandedTo(Design + Frame) ==
           Window.screen()->availableGeometry().size();
}

// A fitted window scrolls exactly when its designed size does not fit, and keeps that size
// when it does.
void ExpectScrollsOnlyWhenTooLarge(const QWidget& Window, const QSize& Design)
{
    QScrollArea* Scroll = FitScroll(Window);
    if (RoomFor(Window, Design)) {
        EXPECT_EQ(Scroll, nullptr) << Window.objectName().toStdString() << " scrolls needlessly";
        EXPECT_EQ(Window.size(), Design) << Window.objectName().toStdString() << " was shrunk";
    } else {
        ASSERT_NE(Scroll, nullptr) << Window.objectName().toStdString() << " does not scroll";
        EXPECT_EQ(Scroll->widget()->size(), Design);
    }
}

} // namespace

TEST_F(HALOVANE_FRAMED_SUITE, TheMainWindowFrameIsOnScreenWithItsIconRow)
{
    Open();
    ExpectFrameInsideScreen(*FForm);
    ExpectScrollsOnlyWhenTooLarge(*FForm, QSize(MainLayout::FORM_WIDTH, MainLayout::FORM_HEIGHT));
    TStyledButton* LastIcon = Button(QStringLiteral("btnShutdown"));
    if (QScrollArea* Scroll = FitScroll(*FForm))
        Scroll->ensureWidgetVisible(LastIcon);
    EXPECT_TRUE(WholeOnScreen(*LastIcon))
        << "the icon row's last icon shows " << Describe(SeenOnScreen(*LastIcon)) << " of "
        << Describe(QRect(LastIcon->mapToGlobal(QPoint()), LastIcon->size()));
}

TEST_F(HALOVANE_FRAMED_SUITE, TheDialogFramesAreOnScreenAndSaveIsReached)
{
    TAmbientConfig Config;
    Config.ESP32IP = "127.0.0.1";
    TNullAutoStart AutoRun;
    TfrmConfig Settings(Config, AutoRun);
    const QSize SettingsDesign = Settings.size();
    ExpectFrameInsideScreen(Settings);
    ExpectScrollsOnlyWhenTooLarge(Settings, SettingsDesign);
    Settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Settings));
    auto* Save = Settings.findChild<QWidget*>(QStringLiteral("btnSave"));
    ASSERT_NE(Save, nullptr);
    ASSERT_TRUE(TabTo(Save)) << "Tab never reached Save";
    EXPECT_TRUE(WholeOnScreen(*Save)) << "Save shows " << Describe(SeenOnScreen(*Save));
    Settings.hide();

    TNullFirewallRepair Firewall;
    TBroadcastScope Nowhere;
    Nowhere.LocalIPs = [] { return std::vector<std::string>{}; };
    Nowhere.LimitedBroadcastIP = "";
    TfrmBindDevice Wizard(Config, Firewall, nullptr, Nowhere);
    const QSize WizardDesign = Wizard.size();
    ExpectFrameInsideScreen(Wizard);
    ExpectScrollsOnlyWhenTooLarge(Wizard, WizardDesign);
}
