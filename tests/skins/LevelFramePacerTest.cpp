#include "skins/LevelFramePacer.h"

#include <gtest/gtest.h>

namespace {

using TLevelFrame = LevelFramePacer::TLevelFrame;

TEST(LevelFramePacer, TakesAPictureAtMostTenTimesASecondAndOneAFewMillisecondsEarly)
{
    struct Case {
        int64_t now;
        TLevelFrame expected;
    };
    // Buffers every 45 ms: every second one is painted; one 92 ms after the last picture is not
    // held up for the 8 ms it is early.
    const Case cases[] = {{0, TLevelFrame::Show},   {45, TLevelFrame::Keep},  {90, TLevelFrame::Show},
                          {135, TLevelFrame::Keep}, {182, TLevelFrame::Show}, {271, TLevelFrame::Keep},
                          {272, TLevelFrame::Show}};
    LevelFramePacer pacer;
    for (const Case &c : cases)
        EXPECT_EQ(pacer.LevelsCame(c.now, -1), c.expected) << "at " << c.now << " ms";
}

TEST(LevelFramePacer, APictureDueJustBeforeTheTickersStepIsPaintedWithThatStep)
{
    LevelFramePacer pacer;
    EXPECT_EQ(pacer.LevelsCame(0, 200), TLevelFrame::Show);
    EXPECT_EQ(pacer.LevelsCame(100, 30), TLevelFrame::Keep);
    EXPECT_TRUE(pacer.TickerStepped(130));
    // The step's paint counts as the picture: the next buffer waits its turn again.
    EXPECT_EQ(pacer.LevelsCame(150, -1), TLevelFrame::Keep);
    EXPECT_FALSE(pacer.TickerStepped(160));
    EXPECT_EQ(pacer.LevelsCame(225, -1), TLevelFrame::Show);
}

TEST(LevelFramePacer, TheDisplayAtRestTakesTheNextBufferAtOnce)
{
    LevelFramePacer pacer;
    EXPECT_EQ(pacer.LevelsCame(1000, -1), TLevelFrame::Show);
    pacer.Rested();
    EXPECT_EQ(pacer.LevelsCame(1010, -1), TLevelFrame::Show);
    // A clock that starts again lower never holds a picture up.
    EXPECT_EQ(pacer.LevelsCame(5, -1), TLevelFrame::Show);
}

} // namespace
