// The page controls' timer chain: a tick walks the live page controls under its lock, the running
// chain rests while there are none, and after shut-down has begun it runs no tick.
#include <gtest/gtest.h>

#include "dormant/RbPageTimer.h"

#include <atomic>
#include <thread>

namespace {
struct Counting : IRbPulsing {
    std::atomic<int> calls{0};
    std::atomic<bool> slow{false};
    void UpdateHighlighted() override
    {
        ++calls;
        if (slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};
} // namespace

TEST(PageTimerChain, TicksWithAnEmptyListAndWalksLiveControls)
{
    TRbPageTimerChain manual(false);
    EXPECT_TRUE(manual.Tick());
    EXPECT_EQ(manual.Ticks(), 1u);
    Counting a, b;
    manual.Add(&a);
    manual.Add(&b);
    manual.Tick();
    manual.Remove(&a);
    manual.Tick();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
    manual.Stop();
    EXPECT_FALSE(manual.Tick());
    EXPECT_EQ(b.calls, 2);
}

TEST(PageTimerChain, RunsOnItsThreadAndShutDownWaitsForTheTickInProgress)
{
    TRbPageTimerChain chain(true);
    // With no page control the running chain rests instead of waking every 10 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(chain.Ticks(), 0u);
    Counting control;
    chain.Add(&control);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (chain.Ticks() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(chain.Ticks(), 3u);

    control.slow = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25)); // likely inside a slow tick
    chain.Stop();
    const int atStop = control.calls;
    const uint64_t ticksAtStop = chain.Ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(control.calls, atStop);
    EXPECT_EQ(chain.Ticks(), ticksAtStop);
    EXPECT_TRUE(chain.Stopping());
}

TEST(PageTimerChain, UnitStartAndStop)
{
    EXPECT_EQ(RbPageChain(), nullptr);
    RbPageUnitStart();
    ASSERT_NE(RbPageChain(), nullptr);
    RbPageUnitStop();
    EXPECT_EQ(RbPageChain(), nullptr);
}
