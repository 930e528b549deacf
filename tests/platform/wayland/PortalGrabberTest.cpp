#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spa/param/video/raw.h>

#include "engine/AmbientLight.h"
#include "platform/wayland/MockPortal.h"
#include "platform/wayland/PortalScreenGrabber.h"
#include "platform/wayland/TestPictures.h"
#include "platform/wayland/TestProducer.h"
#include "platform/wayland/TestRig.h"
#include "settings/AmbientConfig.h"

namespace {

constexpr int SCREEN_W = 160;
constexpr int SCREEN_H = 120;

TTestPicture Sides(int Top = 0, int Bottom = SCREEN_H)
{
    return SidesPicture(SCREEN_W, SCREEN_H, Top, Bottom);
}

// The strip's colours for Sides(): LEDs 0-2 left (from the bottom), 3-6 top, 7-9 right,
// 10-13 bottom; the middle LEDs of each side see only their side's band.
const std::vector<TColor> SIDE_COLORS = StripFor(Sides());

class PortalGrabberTest : public ::testing::Test {
protected:
    PortalGrabberTest() { EnsureQtApplication(); }

    TRigFolder Folder;
    TPrivateBus Bus{Folder.Path()};
    TPrivatePipeWire PipeWire{Folder.Path(), Bus.Address()};
    std::unique_ptr<TTestProducer> Screen;
    TMockPortal Portal{QString::fromStdString(Bus.Address())};
    std::vector<std::string> Tokens; // every token the grabber asked us to store
    std::vector<TGrabState> States;
    std::unique_ptr<TPortalScreenGrabber> Grabber;
    // One LED per side corner to corner: 3 left, 4 top, 3 right, 4 bottom.
    TAmbientConfig Config;
    TAmbientLight Amb{3, 4, 3, 4, Config};

    void SetUp() override
    {
        ShowOnNewScreen(Sides());
        ASSERT_EQ(SIDE_COLORS[1], ColorOf(RED));
        ASSERT_EQ(SIDE_COLORS[4], ColorOf(GREEN));
        ASSERT_EQ(SIDE_COLORS[8], ColorOf(BLUE));
        ASSERT_EQ(SIDE_COLORS[11], ColorOf(YELLOW));
    }

    void ShowOnNewScreen(const TTestPicture& Picture)
    {
        Screen = std::make_unique<TTestProducer>(SCREEN_W, SCREEN_H, SPA_VIDEO_FORMAT_BGRx);
        Screen->Show(Picture);
        Portal.Scenario.NodeId = Screen->NodeId();
        Portal.Scenario.PipeWireSocket = QString::fromStdString(PipeWire.SocketPath());
        Portal.Scenario.X = 1920;
        Portal.Scenario.Width = SCREEN_W;
        Portal.Scenario.Height = SCREEN_H;
    }

    void MakeGrabber(const std::string& Token, std::uint32_t ReopenDelayMs = 0)
    {
        TPortalGrabberOptions options;
        options.BusAddress = Bus.Address();
        options.RestoreToken = Token;
        options.TokenChanged = [this](const std::string& T) { Tokens.push_back(T); };
        options.StateChanged = [this](TGrabState S) { States.push_back(S); };
        options.ReopenDelayMs = ReopenDelayMs;
        Grabber = std::make_unique<TPortalScreenGrabber>(options);
    }

    // One frame tick of the screen section: capture into the strip model.
    void Tick()
    {
        std::vector<TMonitorRect> monitors = Grabber->Monitors();
        if (monitors.empty())
            monitors = {TMonitorRect{0, 0, SCREEN_W, SCREEN_H}}; // the toolkit's list
        Amb.CaptureScreenColors(0, monitors, *Grabber);
    }

    // Ticks every 20 ms until the grabber is ready and the strip shows Expected.
    bool TickUntil(const std::vector<TColor>& Expected, int TimeoutMs = 5000)
    {
        auto repaint = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        return WaitFor(
            [&] {
                Tick();
                // A frame sent while the link was coming up is lost: the screen repaints.
                if (std::chrono::steady_clock::now() > repaint) {
                    Screen->Repaint();
                    repaint += std::chrono::milliseconds(500);
                }
                return Grabber->State() == TGrabState::gsReady && Amb.Colors() == Expected;
            },
            TimeoutMs);
    }

    bool TickUntilState(TGrabState State, int TimeoutMs = 5000)
    {
        return WaitFor(
            [&] {
                Tick();
                return Grabber->State() == State;
            },
            TimeoutMs);
    }
};

} // namespace

// The first grab asks the desktop for one monitor, without the cursor, to be kept; the answer's
// token is stored, the monitor list is the portal's stream, and the strip shows the sides.
// Both forms of the session handle are accepted.
TEST_F(PortalGrabberTest, FirstGrabAsksOnceThenShowsTheSides)
{
    for (const bool asString : {true, false}) {
        SCOPED_TRACE(asString ? "session handle as a string" : "session handle as a path");
        Portal.Scenario.SessionHandleAsString = asString;
        const int pickers = Portal.Pickers;
        MakeGrabber({});
        EXPECT_EQ(Grabber->State(), TGrabState::gsIdle);
        ASSERT_TRUE(TickUntil(SIDE_COLORS)) << Grabber->LastError();
        EXPECT_EQ(Portal.Pickers, pickers + 1);
        EXPECT_EQ(States.front(), TGrabState::gsAsking);
        EXPECT_EQ(Portal.LastSelect.value("types").toUInt(), 1u);
        EXPECT_EQ(Portal.LastSelect.value("multiple").toBool(), false);
        EXPECT_EQ(Portal.LastSelect.value("cursor_mode").toUInt(), 1u);
        EXPECT_EQ(Portal.LastSelect.value("persist_mode").toUInt(), 2u);
        EXPECT_FALSE(Portal.LastSelect.contains("restore_token"));
        EXPECT_EQ(Tokens.back(), "token-1");
        const auto monitors = Grabber->Monitors();
        ASSERT_EQ(monitors.size(), 1u);
        EXPECT_EQ(monitors[0].Left, 1920);
        EXPECT_EQ(monitors[0].Width, SCREEN_W);
        EXPECT_EQ(monitors[0].Height, SCREEN_H);
        Grabber.reset();
        Tokens.clear();
        States.clear();
    }
}

// A film with black bars: the strip takes the picture's edges, not the bars.
TEST_F(PortalGrabberTest, LetterboxBarsAreSkipped)
{
    ShowOnNewScreen(Sides(20, 100));
    MakeGrabber({});
    const std::vector<TColor> expected = StripFor(Sides(20, 100));
    ASSERT_TRUE(TickUntil(expected)) << Grabber->LastError();
    // The top band lies below the upper bar: mostly the picture's green, not the bar's black.
    EXPECT_GT((Amb.Colors()[4] >> 8) & 0xFF, 100u);
    EXPECT_EQ(Amb.Colors()[8], ColorOf(BLUE));
}

// A stored token restores the session without the picker; the state never says "asking".
TEST_F(PortalGrabberTest, StoredTokenStartsWithoutThePicker)
{
    Portal.Scenario.ValidTokens = {QStringLiteral("kept")};
    Portal.Scenario.IssueToken = QStringLiteral("kept");
    MakeGrabber("kept");
    ASSERT_TRUE(TickUntil(SIDE_COLORS)) << Grabber->LastError();
    EXPECT_EQ(Portal.Pickers, 0);
    EXPECT_EQ(Portal.LastSelect.value("restore_token").toString(), QStringLiteral("kept"));
    EXPECT_TRUE(Tokens.empty()); // the same token: nothing to store
    EXPECT_EQ(std::count(States.begin(), States.end(), TGrabState::gsAsking), 0);
}

// A token the desktop rejects is forgotten and the user is asked again; the new one is stored.
TEST_F(PortalGrabberTest, RejectedTokenIsClearedAndTheUserAskedAgain)
{
    MakeGrabber("stale");
    ASSERT_TRUE(TickUntil(SIDE_COLORS)) << Grabber->LastError();
    EXPECT_EQ(Tokens, (std::vector<std::string>{"", "token-1"}));
    EXPECT_EQ(Portal.Starts, 2);
    EXPECT_EQ(Portal.Pickers, 1);
    EXPECT_FALSE(Portal.LastSelect.contains("restore_token"));
}

// Cancel and failure in the picker: nothing is grabbed, the strip keeps its colours, later ticks
// do not open the picker again; Retry (the section entered anew) does.
TEST_F(PortalGrabberTest, CancelOrFailureWaitsForRetry)
{
    const struct {
        uint Response;
        TGrabState State;
    } cases[] = {{1, TGrabState::gsCancelled}, {2, TGrabState::gsFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Response);
        Portal.Scenario.PickerResponse = c.Response;
        const int starts = Portal.Starts;
        MakeGrabber({});
        const std::vector<TColor> before = Amb.Colors();
        ASSERT_TRUE(TickUntilState(c.State));
        for (int i = 0; i < 5; ++i)
            Tick();
        EXPECT_EQ(Amb.Colors(), before);
        EXPECT_EQ(Portal.Starts, starts + 1);
        EXPECT_TRUE(Tokens.empty());
        EXPECT_TRUE(Grabber->Available());

        Portal.Scenario.PickerResponse = 0;
        Grabber->Retry();
        EXPECT_TRUE(TickUntil(SIDE_COLORS)) << Grabber->LastError();
        EXPECT_EQ(Portal.Starts, starts + 2);
        Grabber.reset();
        Tokens.clear();
    }
}

// A stream that ends (the monitor's node gone, or the desktop closing the session) is reopened
// at a later tick with the token, without the picker; meanwhile the strip keeps its colours.
TEST_F(PortalGrabberTest, EndedStreamReopensWithTheTokenAndKeepsTheColours)
{
    for (const bool byDesktop : {false, true}) {
        SCOPED_TRACE(byDesktop ? "session closed by the desktop" : "node gone");
        ShowOnNewScreen(Sides());
        MakeGrabber({}, 300);
        ASSERT_TRUE(TickUntil(SIDE_COLORS)) << Grabber->LastError();
        const int pickers = Portal.Pickers;

        if (byDesktop)
            Portal.CloseSessionFromDesktop();
        else
            Screen->Stop();
        ASSERT_TRUE(TickUntilState(TGrabState::gsStarting));
        EXPECT_EQ(Amb.Colors(), SIDE_COLORS);
        // The screen comes back with another picture on another node.
        ShowOnNewScreen(TTestPicture::Make(SCREEN_W, SCREEN_H, [](int, int) { return GREEN; }));
        EXPECT_TRUE(TickUntil(std::vector<TColor>(14, ColorOf(GREEN)))) << Grabber->LastError();
        EXPECT_EQ(Portal.Pickers, pickers);
        EXPECT_EQ(Grabber->Reopens(), 1);
        EXPECT_EQ(Portal.LastSelect.value("restore_token").toString(), QStringLiteral("token-1"));
        Grabber.reset();
    }
}

// A desktop without the portal: the grabber says so and stops asking.
TEST(PortalGrabberAlone, NoPortalMeansUnavailable)
{
    EnsureQtApplication();
    TRigFolder folder;
    TPrivateBus bus(folder.Path());
    TPortalGrabberOptions options;
    options.BusAddress = bus.Address();
    TPortalScreenGrabber grabber(options);
    TReducedImage image;
    ASSERT_TRUE(WaitFor(
        [&] {
            grabber.Grab({}, image, TImageBands{});
            return grabber.State() == TGrabState::gsUnavailable;
        },
        5000));
    EXPECT_FALSE(grabber.Available());
    EXPECT_FALSE(grabber.LastError().empty());
}
