#include "dialogs/ConfigDialogValues.h"

#include <algorithm>
#include <cmath>

int DelayIndexFor(std::int32_t AutoOffSecs, int Count)
{
    return AutoOffSecs >= 0 && AutoOffSecs < Count ? AutoOffSecs : 0;
}

int BrightnessToPosition(double Brightness)
{
    if (std::isnan(Brightness))
        return BRIGHTNESS_DEFAULT;
    // Clamp before converting, so no value can overflow the integer.
    const double Percent =
        std::clamp(Brightness * 100.0, double(BRIGHTNESS_MIN), double(BRIGHTNESS_MAX));
    return static_cast<int>(std::nearbyint(Percent)); // the default mode rounds half to even
}

int IndicatorIndexOf(TColor Color)
{
    for (std::size_t i = 0; i < IndColorArray.size(); ++i)
        if (IndColorArray[i].Value == Color)
            return static_cast<int>(i);
    return 0;
}
