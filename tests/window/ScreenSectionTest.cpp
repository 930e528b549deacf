// The screen section: the monitor list and the sync speed buttons.
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>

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
