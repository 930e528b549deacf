#pragma once

#include <cstdint>

// The 32-bit millisecond tick: milliseconds of the steady clock, wrapping after about 49.7
// days. Compare ticks only through their differences, which are right across the wrap.

// The current tick.
std::uint32_t TickCount32();

// Milliseconds from From to To, modulo 2^32 (right when To lies up to 49.7 days after From).
constexpr std::uint32_t TickDifference(std::uint32_t From, std::uint32_t To)
{
    return To - From;
}

// True when at least Ms milliseconds have passed from From to Now.
constexpr bool TickElapsed(std::uint32_t From, std::uint32_t Now, std::uint32_t Ms)
{
    return TickDifference(From, Now) >= Ms;
}
