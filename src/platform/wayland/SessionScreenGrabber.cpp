/*
 * Chooses the screen grabber for the display session. Both Wayland kinds get portal capture,
 * announced once on stderr. Any other session gets the X11 factory with only Options.Quality, and
 * the portal options are dropped.
 */
#include "platform/wayland/SessionScreenGrabber.h"

#include <cstdio>

#include "platform/x11/ScreenGrabberFactory.h"

bool UsesPortalCapture(TDisplaySession Session)
{
    return Session == TDisplaySession::dsnWaylandOnly ||
           Session == TDisplaySession::dsnWaylandXWayland;
}

std::unique_ptr<IScreenGrabber> CreateSessionScreenGrabber(TDisplaySession Session,
                                                           TPortalGrabberOptions Options)
{
    if (UsesPortalCapture(Session)) {
        std::fprintf(stderr, "halovane: Wayland session: the screen is captured through the "
                             "desktop's screen-cast portal\n");
        return std::make_unique<TPortalScreenGrabber>(std::move(Options));
    }
    return CreateScreenGrabber({}, Options.Quality);
}
