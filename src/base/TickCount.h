#pragma once

#include <cstdint>

// The 32-bit millisecond tick: milliseconds of the steady clock, wrapping after about 49.7
// days. Compare ticks only through their differences, which are right across the wrap.

// The current tick.
std::uint32_t TickCount32();

// Milliseconds from AFrom to ATo, modulo 2^32 (right when ATo lies up to 49.7 days after AFrom).
constexpr std::uint32_t TickDifference(std::uint32_t AFrom, std::uint32_t ATo)
{
    return ATo - AFrom;
}

// True when at least AMs milliseconds have passed from AFrom to ANow.
constexpr bool TickElapsed(std::uint32_t AFrom, std::uint32_t ANow, std::uint32_t AMs)
{
    return TickDifference(AFrom, ANow) >= AMs;
}
