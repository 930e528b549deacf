#pragma once

#include <cstdint>
#include <functional>

// The local date and time as an OLE Automation date: days since 1899-12-30 00:00 local
// time, the time of day as the fraction. The music effects take it through this type so
// tests can pin the clock.
using TOleClock = std::function<double()>;

// Reads the system clock in local time as an OLE Automation date.
double LocalOleNow();

// Milliseconds since local midnight of an OLE Automation date: round(frac(x) * 86400000).
std::int32_t MilliSecondOfTheDay(double OleDate);
