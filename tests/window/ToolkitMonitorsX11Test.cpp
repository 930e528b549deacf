// The kept monitor list on the private X server: monitors added and removed while the program
// runs reach the list the grab works with.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <gtest/gtest.h>

#include "X11WindowTest.h"
#include "support/XvfbServer.h"
#include "ui/ToolkitMonitors.h"

namespace {

// Lets the toolkit handle the server's events until Monitors() has Count entries (or 5 s).
std::vector<TMonitorRect> WaitForCount(const std::function<std::vector<TMonitorRect>()>& Monitors,
                                       std::size_t Count)
{
    const QDeadlineTimer Deadline(5000);
    std::vector<TMonitorRect> List = Monitors();
    while (List.size() != Count && !Deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        List = Monitors();
    }
    return List;
}

} // namespace

TEST(ToolkitMonitorsX11, TheKeptListFollowsMonitorsAddedAndRemoved)
{
    if (!GHaveDisplay)
        GTEST_SKIP() << "no private X server";
    QObject Context;
    const auto Monitors = CachedToolkitMonitors(&Context);
    const std::vector<TMonitorRect> Before = Monitors();
    ASSERT_EQ(Before.size(), 1u);
    EXPECT_EQ(Before[0].Width, 1280);

    ASSERT_TRUE(
        RunOnDisplay(GDisplay, {"xrandr", "--setmonitor", "A", "640/169x720/190+0+0", "screen"}));
    ASSERT_TRUE(
        RunOnDisplay(GDisplay, {"xrandr", "--setmonitor", "B", "640/169x720/190+640+0", "none"}));
    const std::vector<TMonitorRect> Two = WaitForCount(Monitors, 2);
    ASSERT_EQ(Two.size(), 2u);
    EXPECT_EQ(Two[0].Left, 0);
    EXPECT_EQ(Two[0].Width, 640);
    EXPECT_EQ(Two[1].Left, 640);
    EXPECT_EQ(Two[1].Width, 640);

    ASSERT_TRUE(RunOnDisplay(GDisplay, {"xrandr", "--delmonitor", "B"}));
    ASSERT_TRUE(RunOnDisplay(GDisplay, {"xrandr", "--delmonitor", "A"}));
    const std::vector<TMonitorRect> After = WaitForCount(Monitors, 1);
    ASSERT_EQ(After.size(), 1u);
    EXPECT_EQ(After[0].Width, 1280);
}
