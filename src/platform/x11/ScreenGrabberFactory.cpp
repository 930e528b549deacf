#include "platform/x11/ScreenGrabberFactory.h"

#include "platform/null/NullScreenGrabber.h"
#include "platform/x11/X11ScreenGrabber.h"

std::unique_ptr<IScreenGrabber> CreateScreenGrabber(const std::string& DisplayName)
{
    if (auto x11 = TX11ScreenGrabber::Open(DisplayName); x11 && x11->Available())
        return x11;
    return std::make_unique<TNullScreenGrabber>();
}
