/*
 * Checks OpenWithPortFallback against a fake opener that records each port it is handed and throws
 * for its first Refusals calls. The cases set the order the function must follow: the preferred
 * port first, then ports drawn from the given generator within 20000..49999, at most twenty of
 * them, with the last error passed on when all fail. Seeded generators keep every run repeatable.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "session/PortFallback.h"

namespace {

// Opens "endpoints" on ports; the first Refusals attempts fail as a taken port does.
struct TFakeOpener {
    int Refusals = 0;
    std::vector<std::uint16_t> Tried;

    // Tried grows before the check, so with Refusals 2 the calls at sizes 1 and 2 throw and the
    // third returns its port.
    std::uint16_t operator()(std::uint16_t Port)
    {
        Tried.push_back(Port);
        if (static_cast<int>(Tried.size()) <= Refusals)
            throw std::runtime_error("bind() failed");
        return Port;
    }
};

} // namespace

TEST(PortFallback, TriesThePreferredPortThenRandomOnesInRange)
{
    const struct {
        std::uint16_t Preferred;
        int Refusals;
        std::size_t Attempts; // how many ports were tried
    } Cases[] = {
        {10081, 0, 1},   // free: no fallback
        {10081, 1, 2},   // taken: the first random port serves
        {10081, 20, 21}, // the twentieth random port serves
    };
    std::mt19937 Random(7);
    // Each case needs Refusals + 1 attempts: every refusal costs one port and the next one serves.
    for (const auto& C : Cases) {
        TFakeOpener Open{C.Refusals, {}};
        const std::uint16_t Port = OpenWithPortFallback(
            C.Preferred, [&](std::uint16_t P) { return Open(P); }, Random);
        ASSERT_EQ(Open.Tried.size(), C.Attempts) << C.Refusals;
        EXPECT_EQ(Open.Tried.front(), C.Preferred);
        EXPECT_EQ(Port, Open.Tried.back());
        for (std::size_t i = 1; i < Open.Tried.size(); ++i) {
            EXPECT_GE(Open.Tried[i], 20000);
            EXPECT_LE(Open.Tried[i], 49999);
        }
    }
}

// With 1000 refusals no call succeeds; 21 attempts is the preferred port plus twenty random ones,
// after which the error is passed on.
TEST(PortFallback, GivesUpAfterTwentyOneFailuresWithTheLastError)
{
    std::mt19937 Random(7);
    TFakeOpener Open{1000, {}};
    EXPECT_THROW(OpenWithPortFallback(
                     10081, [&](std::uint16_t P) { return Open(P); }, Random),
                 std::runtime_error);
    EXPECT_EQ(Open.Tried.size(), 21u);
}

// Port 0 asks for any free port, so one failure there ends the call with no random retries.
TEST(PortFallback, AnyFreePortHasNoFallback)
{
    std::mt19937 Random(7);
    TFakeOpener Open{1, {}};
    EXPECT_THROW(OpenWithPortFallback(
                     0, [&](std::uint16_t P) { return Open(P); }, Random),
                 std::runtime_error);
    EXPECT_EQ(Open.Tried.size(), 1u);
}

TEST(PortFallback, RandomPortsCoverTheWholeRange)
{
    // Over many draws both ends of 20000..49999 are reached and nothing falls outside.
    std::mt19937 Random(11);
    std::set<std::uint16_t> Seen;
    // Each fake refuses once, so every returned port is the first random draw. Over 2000 draws in
    // a range of 30000 ports, about 15 apart on average, the lowest lands within 200 of 20000 and
    // the highest within 200 of 49999.
    for (int i = 0; i < 2000; ++i) {
        TFakeOpener Open{1, {}};
        Seen.insert(OpenWithPortFallback(
            10081, [&](std::uint16_t P) { return Open(P); }, Random));
    }
    EXPECT_GE(*Seen.begin(), 20000);
    EXPECT_LT(*Seen.begin(), 20200);
    EXPECT_LE(*Seen.rbegin(), 49999);
    EXPECT_GT(*Seen.rbegin(), 49800);
}
