#pragma once

#include <cstdint>
#include <functional>

// A pseudo-random integer source: Random(n) gives a uniform integer 0 .. n-1.
// Injected into the strip model so tests can pin the random effects.
using TRandomFunc = std::function<std::int32_t(std::int32_t)>;

// The program's generator: a std::mt19937 seeded once from std::random_device.
TRandomFunc MakeDefaultRandom();
