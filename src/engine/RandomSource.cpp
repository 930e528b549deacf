/*
 * Builds the default TRandomFunc around one seeded engine, which each copy of the returned closure
 * shares and keeps alive.
 */
#include "engine/RandomSource.h"

#include <memory>
#include <random>
#include <stdexcept>

TRandomFunc MakeDefaultRandom()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](std::int32_t n) {
        if (n <= 0)
            throw std::invalid_argument("Random needs a positive range");
        return std::uniform_int_distribution<std::int32_t>(0, n - 1)(*engine);
    };
}
