#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/AmbientLight.h"
#include "platform/wayland/PortalScreenGrabber.h"
#include "platform/wayland/TestPictures.h"
#include "platform/wayland/TestRig.h"
#include "platform/wayland/WaylandDesktop.h"
#include "settings/AmbientConfig.h"

namespace {

constexpr int OUTPUT_W = 640;
constexpr int OUTPUT_H = 480;

struct TRun {
    std::vector<std::string> Tokens;
    std::vector<TGrabState> States;
    std::vector<TMonitorRect> Monitors;
    std::vector<TColor> Colors;
    std::string Error;
};

// One start of the screen section: ticks every 50 ms until the strip shows Expected or 15 s
// passed. The rig repaints the still output now and then, as a desktop in use would.
TRun RunScreenSection(TWaylandDesktop& Desktop, const std::string& Token,
                      const std::vector<TColor>& Expected)
{
    TRun run;
    TPortalGrabberOptions options;
    options.BusAddress = Desktop.BusAddress();
    options.RestoreToken = Token;
    options.TokenChanged = [&](const std::string& T) { run.Tokens.push_back(T); };
    options.StateChanged = [&](TGrabState S) { run.States.push_back(S); };
    TPortalScreenGrabber grabber(options);
    const TAmbientConfig config;
    TAmbientLight amb(3, 4, 3, 4, config);
    auto lastRepaint = std::chrono::steady_clock::now();
    WaitFor(
        [&] {
            std::vector<TMonitorRect> monitors = grabber.Monitors();
            if (monitors.empty())
                monitors = {TMonitorRect{0, 0, OUTPUT_W, OUTPUT_H}};
            amb.CaptureScreenColors(0, monitors, grabber);
            if (grabber.State() != TGrabState::gsReady &&
                std::chrono::steady_clock::now() - lastRepaint > std::chrono::milliseconds(500)) {
                Desktop.Repaint();
                lastRepaint = std::chrono::steady_clock::now();
            }
            return amb.Colors() == Expected;
        },
        15000);
    run.Monitors = grabber.Monitors();
    run.Colors = amb.Colors();
    run.Error = grabber.LastError();
    return run;
}

} // namespace

// The real stack: the portal shares sway's headless output through PipeWire, the strip shows
// the wallpaper's sides, and a second start restores the session with the stored token.
TEST(RealDesktop, ShowsTheWallpaperSidesAndASecondStartReusesTheToken)
{
    if (const std::string missing = TWaylandDesktop::Missing(); !missing.empty())
        GTEST_SKIP() << missing;
    EnsureQtApplication();
    TRigFolder folder;
    const TTestPicture picture = SidesPicture(OUTPUT_W, OUTPUT_H, 0, OUTPUT_H);
    ASSERT_TRUE(SavePng(picture, folder / "wallpaper.png"));
    const std::vector<TColor> expected = StripFor(picture);
    TWaylandDesktop desktop(folder.Path(), folder / "wallpaper.png", OUTPUT_W, OUTPUT_H);

    const TRun first = RunScreenSection(desktop, {}, expected);
    ASSERT_EQ(first.Colors, expected) << first.Error << "\n" << desktop.LogTails();
    ASSERT_EQ(first.Monitors.size(), 1u);
    EXPECT_EQ(first.Monitors[0].Width, OUTPUT_W);
    EXPECT_EQ(first.Monitors[0].Height, OUTPUT_H);
    ASSERT_FALSE(first.Tokens.empty());
    ASSERT_FALSE(first.Tokens.back().empty());

    const TRun second = RunScreenSection(desktop, first.Tokens.back(), expected);
    EXPECT_EQ(second.Colors, expected) << second.Error << "\n" << desktop.LogTails();
    // The token held: never forgotten, never a picker; the portal hands out a fresh one.
    EXPECT_EQ(std::count(second.Tokens.begin(), second.Tokens.end(), std::string()), 0);
    EXPECT_EQ(std::count(second.States.begin(), second.States.end(), TGrabState::gsAsking), 0);
}

// The screen-cast backend restarts (as with the compositor's): the stream ends, the strip keeps
// its colours, and a later tick reopens the session with the token, without asking.
TEST(RealDesktop, ReopensWithTheTokenAfterTheBackendRestarts)
{
    if (const std::string missing = TWaylandDesktop::Missing(); !missing.empty())
        GTEST_SKIP() << missing;
    EnsureQtApplication();
    TRigFolder folder;
    const TTestPicture picture = SidesPicture(OUTPUT_W, OUTPUT_H, 0, OUTPUT_H);
    ASSERT_TRUE(SavePng(picture, folder / "wallpaper.png"));
    const std::vector<TColor> expected = StripFor(picture);
    TWaylandDesktop desktop(folder.Path(), folder / "wallpaper.png", OUTPUT_W, OUTPUT_H);

    std::vector<std::string> tokens;
    std::vector<TGrabState> states;
    TPortalGrabberOptions options;
    options.BusAddress = desktop.BusAddress();
    options.TokenChanged = [&](const std::string& T) { tokens.push_back(T); };
    options.StateChanged = [&](TGrabState S) { states.push_back(S); };
    options.ReopenDelayMs = 200;
    TPortalScreenGrabber grabber(options);
    const TAmbientConfig config;
    TAmbientLight amb(3, 4, 3, 4, config);
    const std::vector<TMonitorRect> monitors = {{0, 0, OUTPUT_W, OUTPUT_H}};
    auto tickUntil = [&](const std::function<bool()>& Done) {
        auto repaint = std::chrono::steady_clock::now();
        return WaitFor(
            [&] {
                amb.CaptureScreenColors(0, monitors, grabber);
                if (grabber.State() != TGrabState::gsReady &&
                    std::chrono::steady_clock::now() - repaint > std::chrono::milliseconds(500)) {
                    desktop.Repaint();
                    repaint = std::chrono::steady_clock::now();
                }
                return Done();
            },
            15000);
    };
    ASSERT_TRUE(tickUntil([&] { return amb.Colors() == expected; })) << desktop.LogTails();
    states.clear();

    desktop.RestartBackend();
    ASSERT_TRUE(tickUntil([&] {
        return grabber.Reopens() == 1 && grabber.State() == TGrabState::gsReady;
    })) << grabber.LastError()
        << "\n"
        << desktop.LogTails();
    EXPECT_EQ(amb.Colors(), expected);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), std::string()), 0);
    EXPECT_EQ(std::count(states.begin(), states.end(), TGrabState::gsAsking), 0);
    EXPECT_FALSE(grabber.LastError().empty()); // the break was seen
}
