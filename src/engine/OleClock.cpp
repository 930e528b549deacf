/*
 * Converts the system clock into an OLE Automation date in local time, and turns such a date back
 * into milliseconds since midnight.
 */
#include "engine/OleClock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/ColorMath.h"

double LocalOleNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &secs);
#else
    localtime_r(&secs, &local);
#endif
    // Whole days of the local calendar date since 1899-12-30 (days-from-civil).
    const year_month_day date{year{local.tm_year + 1900}, month{unsigned(local.tm_mon + 1)},
                              day{unsigned(local.tm_mday)}};
    // The day count comes from the local calendar date through chrono's civil-date arithmetic, so
    // daylight-saving shifts never move it; 1900-01-01 gives 2.
    const auto days = sys_days(date) - sys_days(year{1899} / December / 30);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // `%` truncates toward zero, so before 1970 `ms % 1000` can be negative; adding 1000 and
    // reducing again keeps 0..999, e.g. -1500 gives 500.
    const auto subSecond = ((ms % 1000) + 1000) % 1000;
    const double msOfDay = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) * 1000.0 +
                           static_cast<double>(subSecond);
    return static_cast<double>(days.count()) + msOfDay / 86400000.0;
}

std::int32_t MilliSecondOfTheDay(double OleDate)
{
    const double fraction = OleDate - std::trunc(OleDate);
    // Example: 0.5 gives 43200000.
    return static_cast<std::int32_t>(RoundHalfEven(fraction * 86400000.0));
}
