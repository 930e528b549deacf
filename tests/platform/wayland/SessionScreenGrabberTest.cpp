#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "platform/wayland/SessionScreenGrabber.h"
#include "platform/wayland/TestRig.h"

// The backend follows the session, not the toolkit's platform: XWayland still means the portal.
TEST(SessionScreenGrabber, WaylandSessionsUseThePortal)
{
    EnsureQtApplication();
    const struct {
        TDisplaySession Session;
        bool Portal;
    } cases[] = {{TDisplaySession::dsnWaylandOnly, true},
                 {TDisplaySession::dsnWaylandXWayland, true},
                 {TDisplaySession::dsnX11, false},
                 {TDisplaySession::dsnNoDisplay, false}};
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    ::setenv("DISPLAY", ":65000", 1); // no X server there: the X11 way gives the do-nothing grab
    for (const auto& c : cases) {
        EXPECT_EQ(UsesPortalCapture(c.Session), c.Portal);
        const auto grabber = CreateSessionScreenGrabber(c.Session, {});
        EXPECT_EQ(dynamic_cast<TPortalScreenGrabber*>(grabber.get()) != nullptr, c.Portal);
        // Nothing is asked before the screen section grabs.
        EXPECT_EQ(grabber->State(), c.Portal ? TGrabState::gsIdle : TGrabState::gsUnavailable);
    }
    if (display != nullptr)
        ::setenv("DISPLAY", saved.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}
