// The window's monitor list against a real X server with two monitors, at Qt's own scale and
// under QT_SCALE_FACTOR: every monitor's rectangle must lie where the X server has it, so its
// picture reaches the strip.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/X11Painter.h"
#include "settings/Color.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

namespace {

std::string Hex(TColor C)
{
    char Text[8];
    std::snprintf(Text, sizeof Text, "%06X", static_cast<unsigned>(C));
    return Text;
}

} // namespace

TEST(ToolkitMonitors, EachMonitorsPictureReachesTheStripAtAnyScale)
{
    // Monitor B lies right of and lower than A, so a scaled x or y would both push it off.
    TXvfbServer Xvfb = TXvfbServer::Start(3840, 1280);
    ASSERT_TRUE(RunOnDisplay(Xvfb.Display(),
                             {"xrandr", "--setmonitor", "A", "1920/508x1080/286+0+0", "screen"}));
    ASSERT_TRUE(RunOnDisplay(
        Xvfb.Display(), {"xrandr", "--setmonitor", "B", "1920/508x1080/286+1920+200", "none"}));
    constexpr TColor Red = RGB(200, 0, 0);
    constexpr TColor Blue = RGB(0, 0, 200);
    TX11Painter Painter(Xvfb.Display());
    Painter.Fill(0, 0, 3840, 1280, Red);
    Painter.Fill(1920, 200, 1920, 1080, Blue);

    struct TCase {
        std::optional<std::string> Scale; // QT_SCALE_FACTOR; nullopt: not set
    };
    const TCase Cases[] = {{std::nullopt}, {"2"}, {"1.5"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE("QT_SCALE_FACTOR=" + C.Scale.value_or("(unset)"));
        TTempFolder Dir;
        const std::string OutPath = Dir / "monitors.txt";
        {
            const TEnvGuard Scale("QT_SCALE_FACTOR", C.Scale);
            const TEnvGuard Auto("QT_AUTO_SCREEN_SCALE_FACTOR", std::nullopt);
            const TEnvGuard PerScreen("QT_SCREEN_SCALE_FACTORS", std::nullopt);
            ASSERT_TRUE(RunOnDisplay(Xvfb.Display(), {MONITOR_PROBE_EXE, OutPath}, 20000));
        }
        std::ifstream In(OutPath);
        std::vector<std::string> Lines;
        for (std::string Line; std::getline(In, Line);)
            Lines.push_back(Line);
        ASSERT_EQ(Lines.size(), 2u);
        std::string RedLeds, BlueLeds;
        for (int k = 0; k < 8; ++k) {
            RedLeds += ' ' + Hex(Red);
            BlueLeds += ' ' + Hex(Blue);
        }
        EXPECT_EQ(Lines[0], "0 0 1920 1080" + RedLeds);
        EXPECT_EQ(Lines[1], "1920 200 1920 1080" + BlueLeds);
    }
}
