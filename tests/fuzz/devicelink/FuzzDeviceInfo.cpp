// Any device-information text: the reader never fails and only accepts layouts in range.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "devicelink/DeviceInfo.h"

// The reader's result is checked on its own, so any input that gets past these checks without an
// abort counts as a pass.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const TDeviceInfo Info = ReadDeviceInfo(std::span(Data, Size));
    // Left, top and right need at least one LED while the bottom may have none, and each side
    // stays at or below 99 once a layout is accepted.
    if (Info.LayoutAccepted &&
        (Info.LedLeft < 1 || Info.LedLeft > 99 || Info.LedTop < 1 || Info.LedTop > 99 ||
         Info.LedRight < 1 || Info.LedRight > 99 || Info.LedBottom < 0 || Info.LedBottom > 99))
        std::abort();
    if (!Info.HasIndicator && (Info.IndicatorOn || Info.IndicatorColor != 0))
        std::abort();
    // The colour must fit in 24 bits, so any bit above bit 23 aborts.
    if ((Info.IndicatorColor >> 24) != 0)
        std::abort();
    return 0;
}
