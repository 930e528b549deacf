// The WLED status worker: answers reach the UI side, and a controller that never answers
// holds up neither the caller nor the end of the watcher.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "output/WledStatusWatcher.h"
#include "support/fakes/FakeWledInfoSource.h"

namespace {

using namespace std::chrono_literals;
using TSteady = std::chrono::steady_clock;

// Answers for "10.0.0.1" only; for "slow" it waits until cancelled (or 10 s) and answers
// nothing. Calls counts the requests.
std::unique_ptr<IWledInfoSource> Source(std::shared_ptr<std::atomic<int>>& Calls)
{
    auto Fake = std::make_unique<TFakeWledInfoSource>();
    Fake->Answers["10.0.0.1"] = TWledInfo{"Desk", "0.14.0", 120};
    Fake->Silent = {"slow"};
    Calls = Fake->Calls;
    return Fake;
}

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
    std::shared_ptr<std::atomic<int>> Calls;
    TWledStatusWatcher W(Source(Calls), 20ms);
    EXPECT_FALSE(W.Latest());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(*Calls, 0); // no host: no request
    W.SetHost("10.0.0.1");
    ASSERT_TRUE(Eventually([&] { return W.Latest().has_value(); }));
    EXPECT_EQ(*W.Latest(), (TWledInfo{"Desk", "0.14.0", 120}));
    // Asked again every period.
    const int Before = *Calls;
    EXPECT_TRUE(Eventually([&] { return *Calls >= Before + 2; }));
    W.SetHost("10.0.0.2"); // silent: the old answer goes at once
    EXPECT_FALSE(W.Latest());
    const int After = *Calls;
    EXPECT_TRUE(Eventually([&] { return *Calls > After; }));
    EXPECT_FALSE(W.Latest());
}

TEST(WledStatusWatcher, SilentControllerBlocksNeitherCallsNorTheEnd)
{
    std::shared_ptr<std::atomic<int>> Calls;
    const auto Start = TSteady::now();
    {
        TWledStatusWatcher W(Source(Calls), 20ms);
        W.SetHost("slow");
        ASSERT_TRUE(Eventually([&] { return *Calls == 1; }));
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
