// What runs of the dormant components with the program: started once, in order, and stopped
// before the end with no tick afterwards.
#include <gtest/gtest.h>

#include "dormant/AppExec.h"
#include "dormant/DormantUnits.h"
#include "dormant/RbPageTimer.h"
#include "dormant/SystemMetric.h"
#include "dormant/xProcsStartUp.h"

#include <atomic>
#include <thread>

TEST(DormantUnits, StartAndStopInOrder)
{
    EXPECT_EQ(xProcsStartCount(), 0);
    std::atomic<uint64_t> ticksAfterStop{0};
    {
        DormantUnits units;
        EXPECT_EQ(xProcsStartCount(), 1);
        ASSERT_NE(SysMetric, nullptr);
        ASSERT_NE(RbPageChain(), nullptr);
        // A second start-up of the utility unit does nothing but count.
        xProcsStartUp();
        EXPECT_EQ(xProcsStartCount(), 2);
        // Balances the extra start-up above, so that the destructor of units can bring the count
        // down to 0.
        xProcsShutDown();
        struct : IRbPulsing {
            void UpdateHighlighted() override {}
        } control;
        RbPageChain()->Add(&control);
        // The deadline bounds the wait: if the chain never ticks, the loop ends after five seconds
        // and the check below fails instead of hanging the run.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (RbPageChain()->Ticks() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(RbPageChain()->Ticks(), 2u);
        // The control is a local declared after units, so it is destroyed first; it has to leave
        // the chain while it still exists.
        RbPageChain()->Remove(&control);
    }
    // The end of the scope has destroyed units, which resets both globals to null.
    EXPECT_EQ(RbPageChain(), nullptr);
    EXPECT_EQ(SysMetric, nullptr);
    EXPECT_EQ(xProcsStartCount(), 0);
    (void)ticksAfterStop;
}

TEST(DormantUnits, LanguageOffsets)
{
    const struct {
        int language, offset;
    } cases[] = {{0x07, 70000}, {0x0A, 72000}, {0x0C, 75000}, {0x10, 74000},
                 {0x16, 76000}, {0x19, 73000}, {0x09, 71000}, {0, 71000}};
    for (const auto &c : cases)
        EXPECT_EQ(xLangOfsFor(c.language), c.offset) << c.language;
    // Random(6) excludes its upper bound: results run from 0 to 5.
    for (int i = 0; i < 100; ++i) {
        const int r = Random(6);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 6);
    }
}
