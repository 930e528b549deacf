// The screen section's decisions about the capture: the line for each grabber state, when the
// monitor list is built again, and which monitors it lists.
#include <gtest/gtest.h>

#include <set>

#include "i18n/Language.h"
#include "ui/CaptureStatus.h"

// Ready and Idle must give the default-built TCaptureNotice, so the section stays quiet. Each of
// the other five states needs a key whose text is not empty in every language of the table.
TEST(CaptureStatus, SaysSomethingOnlyWhileNoFramesFlowInEveryLanguage)
{
    const TGrabState Silent[] = {TGrabState::gsReady, TGrabState::gsIdle};
    for (TGrabState State : Silent)
        EXPECT_EQ(CaptureNotice(State), TCaptureNotice{}) << static_cast<int>(State);

    const TGrabState Said[] = {TGrabState::gsAsking, TGrabState::gsStarting,
                               TGrabState::gsCancelled, TGrabState::gsFailed,
                               TGrabState::gsUnavailable};
    // Collecting the keys lets the check at the end catch two states that share one line.
    std::set<std::string> Keys;
    for (TGrabState State : Said) {
        const TCaptureNotice Notice = CaptureNotice(State);
        Keys.insert(Notice.Key);
        for (std::size_t Language = 0; Language < LANGUAGE_COUNT; ++Language)
            EXPECT_FALSE(
                LookupText(TRANSLATION_TABLE, static_cast<TLanguageType>(Language), Notice.Key, "")
                    .empty())
                << Notice.Key << " in language " << Language;
    }
    EXPECT_EQ(Keys.size(), std::size(Said)) << "each state has a line of its own";
}

// Follow reports Notice whenever the state differs from the last one it saw, and also on its very
// first call, as the first Idle shows; a repeated state reports nothing. Monitors is set only on
// entering Ready from another state it has followed, so a watch whose first state is Ready asks
// for no list.
TEST(CaptureStatus, ListIsBuiltAgainWhenFramesBeginToFlow)
{
    struct TStep {
        TGrabState State;
        bool Notice;
        bool Monitors;
    };
    const TStep Steps[] = {
        {TGrabState::gsIdle, true, false},     {TGrabState::gsIdle, false, false},
        {TGrabState::gsAsking, true, false},   {TGrabState::gsStarting, true, false},
        {TGrabState::gsReady, true, true},     {TGrabState::gsReady, false, false},
        {TGrabState::gsStarting, true, false}, // the stream broke and is reopened
        {TGrabState::gsReady, true, true},
    };
    TCaptureWatch Watch;
    int n = 0;
    for (const TStep& Step : Steps) {
        const TCaptureWatch::TChange Change = Watch.Follow(Step.State);
        EXPECT_EQ(Change.Notice, Step.Notice) << "step " << n;
        EXPECT_EQ(Change.Monitors, Step.Monitors) << "step " << n;
        ++n;
    }
    // A grabber ready from the start (X11) needs no second list.
    TCaptureWatch Ready;
    EXPECT_FALSE(Ready.Follow(TGrabState::gsReady).Monitors);
}

// An empty grabber list falls back to the toolkit's monitors, and a non-empty one is used as it
// stands. The selection check sends any index outside 0 to Count - 1 back to 0, not to the last
// monitor: 5 of 2 gives 0.
TEST(CaptureStatus, GrabbersMonitorsReplaceTheToolkitsAndTheSelectionStaysInside)
{
    const std::vector<TMonitorRect> Toolkit = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    int Asked = 0;
    const auto FromToolkit = [&] {
        ++Asked;
        return Toolkit;
    };
    EXPECT_EQ(ListedMonitors({}, FromToolkit).size(), 2u);
    const std::vector<TMonitorRect> Shared =
        ListedMonitors({TMonitorRect{0, 0, 640, 480}}, FromToolkit);
    ASSERT_EQ(Shared.size(), 1u);
    EXPECT_EQ(Shared[0].Width, 640);
    EXPECT_EQ(Asked, 1) << "the toolkit is not asked when the grabber names its monitors";

    struct TCase {
        int Selected;
        std::size_t Count;
        int Expected;
    };
    for (const TCase& C : {TCase{1, 2, 1}, {1, 1, 0}, {5, 2, 0}, {-1, 2, 0}, {0, 0, 0}})
        EXPECT_EQ(ClampedMonitor(C.Selected, C.Count), C.Expected)
            << C.Selected << " of " << C.Count;
}
