/*
 * Screen grabber that is never available and never grabs.
 */
#include "platform/null/NullScreenGrabber.h"

bool TNullScreenGrabber::Grab(const TMonitorRect& /*Monitor*/, TReducedImage& /*Image*/)
{
    return false;
}

bool TNullScreenGrabber::Available() const
{
    return false;
}
