// The screen section: the monitor list, the sync speed buttons and the capture's state.
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "support/fakes/FakeScreenGrabber.h"

TEST_F(WindowTest, MonitorListShowsOnlyWithSeveralMonitors)
{
    FMonitors = {{0, 0, 1920, 1080}};
    Open("[Display]\nSectionIndex=1\nDefaultScreen=5");
    auto* List = FForm->findChild<QComboBox*>(QStringLiteral("cbbScreens"));
    EXPECT_FALSE(List->isVisible());
    EXPECT_FALSE(FForm->findChild<QLabel*>(QStringLiteral("lblScreens"))->isVisible());
    FForm.reset();

    FMonitors = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
    Open("[Display]\nSectionIndex=1\nDefaultScreen=5");
    List = FForm->findChild<QComboBox*>(QStringLiteral("cbbScreens"));
    EXPECT_TRUE(List->isVisible());
    ASSERT_EQ(List->count(), 2);
    EXPECT_EQ(List->itemText(0), QString::fromUtf8("显示器 1"));
    EXPECT_EQ(List->itemText(1), QString::fromUtf8("显示器 2"));
    EXPECT_EQ(List->currentIndex(), 0) << "a stored index outside the list selects the first";
    EXPECT_EQ(Saved().DefaultScreen, 5) << "without changing the settings";

    List->setCurrentIndex(1);
    emit List->activated(1);
    EXPECT_EQ(Saved().DefaultScreen, 1);
}

TEST_F(WindowTest, SyncSpeedButtonsSetIntervalLabelAndSave)
{
    Open("[Display]\nSectionIndex=1\nSyncMode=1");
    const int Intervals[] = {150, 200, 300, 400};
    for (int Speed : {3, 1, 4, 2}) {
        auto* B = Button(QStringLiteral("btnSyncMode%1").arg(Speed));
        B->click();
        EXPECT_EQ(Saved().SyncMode, Speed);
        EXPECT_EQ(FForm->FrameTimer().interval(), Intervals[Speed - 1]);
        EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblSyncMode"))->text(), B->text());
        EXPECT_TRUE(B->Selected());
    }
}

// A grabber that must ask the desktop first (the portal): the section says what is happening,
// asks again on each entry, and lists the grabber's monitor once frames flow.
TEST_F(WindowTest, ScreenSectionFollowsTheCaptureState)
{
    auto Owned = std::make_unique<TFakeScreenGrabber>();
    TFakeScreenGrabber& Grabber = *Owned;
    Grabber.Now = TGrabState::gsAsking;
    Grabber.Succeed = false;
    FCustomizePorts = [&Owned](TLightSessionPorts& Ports) { Ports.Grabber = std::move(Owned); };
    FMonitors = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
    Open("[Display]\nSectionIndex=1\nDefaultScreen=1");
    auto* Line = FForm->findChild<QLabel*>(QStringLiteral("lblCaptureState"));
    auto* List = FForm->findChild<QComboBox*>(QStringLiteral("cbbScreens"));
    ASSERT_NE(Line, nullptr);
    EXPECT_EQ(Line->text(), QString::fromUtf8("请在桌面弹出的对话框中选择要共享的屏幕。"));
    EXPECT_TRUE(List->isVisible()) << "the toolkit's monitors until the grabber names its own";
    EXPECT_EQ(Grabber.Retries, 1) << "entering the section asks again after a cancel";

    // Granted: one shared monitor, which the next ticks capture whatever was stored.
    Grabber.Listed = {{0, 0, 640, 480}};
    Grabber.Now = TGrabState::gsReady;
    Grabber.Succeed = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Line->text().isEmpty(); }, 2000));
    EXPECT_FALSE(List->isVisible());
    const int Before = Grabber.Calls;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grabber.Calls > Before; }, 2000));
    EXPECT_EQ(Grabber.Asked.back().Width, 640);
    EXPECT_EQ(Saved().DefaultScreen, 1) << "the stored choice is kept for the toolkit's list";

    // Cancelled later: said, and entering the section again asks again.
    Grabber.Now = TGrabState::gsCancelled;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Line->text().isEmpty(); }, 2000));
    Button(QStringLiteral("btnSection2"))->click();
    FinishSlide();
    Button(QStringLiteral("btnSection1"))->click();
    EXPECT_EQ(Grabber.Retries, 2);
}

// The desktop is asked only from the screen section: a start in another section grabs nothing.
TEST_F(WindowTest, OtherSectionsNeverAskForTheScreen)
{
    auto Owned = std::make_unique<TFakeScreenGrabber>();
    TFakeScreenGrabber& Grabber = *Owned;
    Grabber.Now = TGrabState::gsIdle;
    FCustomizePorts = [&Owned](TLightSessionPorts& Ports) { Ports.Grabber = std::move(Owned); };
    Open("[Display]\nSectionIndex=3");
    QTest::qWait(400); // a few frame ticks
    EXPECT_EQ(Grabber.Calls, 0);
    EXPECT_EQ(Grabber.Retries, 0);

    Button(QStringLiteral("btnSection1"))->click();
    EXPECT_EQ(Grabber.Retries, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Grabber.Calls > 0; }, 2000));
}
