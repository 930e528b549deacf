/*
 * Checks that ClassifyDisplaySession turns X reachability, a Wayland display name and a session
 * type into a session kind, and that ScreenCaptureAvailable holds only for the two kinds that have
 * an X server.
 */
#include <gtest/gtest.h>

#include "platform/x11/DisplaySession.h"

TEST(DisplaySession, ClassifiesFromReachabilityAndEnvironment)
{
    // Reachability of X splits X-backed kinds from the others, and either Wayland string alone
    // marks the session as Wayland.
    const struct {
        bool XReachable;
        const char* WaylandDisplay;
        const char* SessionType;
        TDisplaySession Expected;
    } cases[] = {
        {true, "", "x11", TDisplaySession::dsnX11},
        {true, "", "", TDisplaySession::dsnX11},
        {true, "wayland-0", "wayland", TDisplaySession::dsnWaylandXWayland},
        {true, "", "wayland", TDisplaySession::dsnWaylandXWayland},
        {false, "wayland-0", "", TDisplaySession::dsnWaylandOnly},
        {false, "", "wayland", TDisplaySession::dsnWaylandOnly},
        {false, "", "tty", TDisplaySession::dsnNoDisplay},
        {false, "", "", TDisplaySession::dsnNoDisplay},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyDisplaySession(c.XReachable, c.WaylandDisplay, c.SessionType), c.Expected)
            << c.XReachable << " '" << c.WaylandDisplay << "' '" << c.SessionType << "'";
}

TEST(DisplaySession, CaptureOnlyWithAnXServer)
{
    EXPECT_TRUE(ScreenCaptureAvailable(TDisplaySession::dsnX11));
    EXPECT_TRUE(ScreenCaptureAvailable(TDisplaySession::dsnWaylandXWayland));
    EXPECT_FALSE(ScreenCaptureAvailable(TDisplaySession::dsnWaylandOnly));
    EXPECT_FALSE(ScreenCaptureAvailable(TDisplaySession::dsnNoDisplay));
}
