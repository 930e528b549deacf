#pragma once

#include <cstdint>
#include <random>

// Where the main endpoint goes when its own port is taken: random ports in 20000..49999,
// up to 20 of them after the first choice.
inline constexpr std::uint16_t FALLBACK_PORT_FIRST = 20000;
inline constexpr std::uint16_t FALLBACK_PORT_LAST = 49999;
inline constexpr int FALLBACK_ATTEMPTS = 20;

// Opens an endpoint with Open(port) on Preferred, else on up to FALLBACK_ATTEMPTS random
// fallback ports drawn from Random, stopping at the first success. Open reports a failure by
// throwing; the last failure propagates. Preferred 0 (any free port) gets no fallback.
template <class TOpen, class TRandom>
auto OpenWithPortFallback(std::uint16_t Preferred, TOpen&& Open, TRandom& Random)
    -> decltype(Open(Preferred))
{
    try {
        return Open(Preferred);
    } catch (...) {
        if (Preferred == 0)
            throw;
    }
    std::uniform_int_distribution<int> Port(FALLBACK_PORT_FIRST, FALLBACK_PORT_LAST);
    for (int Attempt = 1;; ++Attempt) {
        try {
            return Open(static_cast<std::uint16_t>(Port(Random)));
        } catch (...) {
            if (Attempt >= FALLBACK_ATTEMPTS)
                throw;
        }
    }
}
