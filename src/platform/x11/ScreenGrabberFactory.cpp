/*
 * Opens the X11 grabber at the chosen quality. When it is usable, it reports its reduction way on
 * standard error; otherwise it falls back to the do-nothing grabber, so the caller always gets an
 * object.
 */
#include "platform/x11/ScreenGrabberFactory.h"

#include <cstdio>

#include "platform/x11/X11ScreenGrabber.h"
#include "ports/ScreenGrabber.h"

std::unique_ptr<IScreenGrabber> CreateScreenGrabber(const std::string& DisplayName,
                                                    TCaptureQuality Quality)
{
    if (auto x11 = TX11ScreenGrabber::Open(DisplayName, {Quality, false});
        x11 && x11->Available()) {
        std::fprintf(stderr, "halovane: %s\n", DescribeCaptureWay(x11->Way()));
        return x11;
    }
    return std::make_unique<TNullScreenGrabber>();
}
