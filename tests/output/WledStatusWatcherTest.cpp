// The WLED status worker: answers reach the UI side, and a controller that never answers
// holds up neither the caller nor the end of the watcher.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "output/WledStatusWatcher.h"

namespace {

using namespace std::chrono_literals;
using TSteady = std::chrono::steady_clock;

// Answers for "10.0.0.1" only; for "slow" it waits until cancelled (or 10 s) and answers
// nothing. Counts the requests.
class TFakeSource final : public IWledInfoSource {
public:
    explicit TFakeSource(std::atomic<int>& Calls) : FCalls(Calls) {}
    std::optional<TWledInfo> Fetch(const std::string& Host, std::uint32_t,
                                   const std::atomic<bool>& Cancel) override
    {
        ++FCalls;
        if (Host == "slow") {
            const auto End = TSteady::now() + 10s;
            while (!Cancel && TSteady::now() < End)
                std::this_thread::sleep_for(1ms);
            return std::nullopt;
        }
        if (Host == "10.0.0.1")
            return TWledInfo{"Desk", "0.14.0", 120};
        return std::nullopt;
    }

private:
    std::atomic<int>& FCalls;
};

template <typename TPredicate> bool Eventually(TPredicate Done)
{
    const auto End = TSteady::now() + 5s;
    while (!Done()) {
        if (TSteady::now() > End)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(WledStatusWatcher, KeepsTheLatestAnswerAndForgetsItForAnotherHost)
{
    std::atomic<int> Calls{0};
    TWledStatusWatcher W(std::make_unique<TFakeSource>(Calls), 20ms);
    EXPECT_FALSE(W.Latest());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(Calls, 0); // no host: no request
    W.SetHost("10.0.0.1");
    ASSERT_TRUE(Eventually([&] { return W.Latest().has_value(); }));
    EXPECT_EQ(*W.Latest(), (TWledInfo{"Desk", "0.14.0", 120}));
    // Asked again every period.
    const int Before = Calls;
    EXPECT_TRUE(Eventually([&] { return Calls >= Before + 2; }));
    W.SetHost("10.0.0.2"); // silent: the old answer goes at once
    EXPECT_FALSE(W.Latest());
    const int After = Calls;
    EXPECT_TRUE(Eventually([&] { return Calls > After; }));
    EXPECT_FALSE(W.Latest());
}

TEST(WledStatusWatcher, ASilentControllerBlocksNeitherCallsNorTheEnd)
{
    std::atomic<int> Calls{0};
    const auto Start = TSteady::now();
    {
        TWledStatusWatcher W(std::make_unique<TFakeSource>(Calls), 20ms);
        W.SetHost("slow");
        ASSERT_TRUE(Eventually([&] { return Calls == 1; }));
        const auto T0 = TSteady::now();
        for (int i = 0; i < 100; ++i) {
            W.SetHost("slow");
            EXPECT_FALSE(W.Latest());
        }
        W.SetHost("10.0.0.1"); // while the slow request still runs
        EXPECT_FALSE(W.Latest());
        EXPECT_LT(TSteady::now() - T0, 100ms);
    } // the running request is cancelled, the worker joined
    EXPECT_LT(TSteady::now() - Start, 2s);
}

} // namespace
