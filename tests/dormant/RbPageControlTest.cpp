// The glyph page control's pulse: tick timing, sounds, resets, glyph colours, and the chain's
// ticks reaching a live control's thread (and nothing reaching a deleted one).
#include <gtest/gtest.h>

#include "dormant/RbPageControl.h"
#include "dormant/RbWave.h"

#include <QCoreApplication>
#include <QWidget>

namespace {
struct CountingSound : TRbCustomSound {
    int plays = 0;
    void Play() override { ++plays; }
    bool Empty() const override { return false; }
};
} // namespace

TEST(RbPulse, PhasesLastTheirDelayPlusOneTick)
{
    TRbPulse pulse;
    pulse.HotTab = 0;
    pulse.Drawn = true;
    std::vector<int> changes; // the tick numbers of phase changes
    int sounds = 0;
    for (int tick = 1; tick <= 240; ++tick) {
        const TRbPulse::Step s = pulse.UpdateHighlighted();
        if (s.Repaint)
            changes.push_back(tick);
        sounds += s.PulseSound;
    }
    EXPECT_EQ(changes, (std::vector<int>{13, 20, 27, 34, 235}));
    EXPECT_EQ(sounds, 1);

    // A highlight sound suppresses the next pulse sound only.
    TRbPulse quiet;
    quiet.HotTab = 1;
    quiet.Drawn = true;
    quiet.SuppressPulseSound = true;
    int heard = 0;
    for (int tick = 0; tick < 300; ++tick)
        heard += quiet.UpdateHighlighted().PulseSound;
    EXPECT_EQ(heard, 1); // the second cycle's pulse sounds
    EXPECT_EQ(TRbPulse::ClampDelay(3), 10);
    EXPECT_EQ(TRbPulse::ClampDelay(15), 15);

    TRbPulse idle; // no hot tab, or not drawn: only the countdown runs
    for (int tick = 0; tick < 50; ++tick)
        EXPECT_FALSE(idle.UpdateHighlighted().Repaint);
}

TEST(RbPulse, GlyphColours)
{
    EXPECT_EQ(RbGrey(255, 255, 255), 255);
    EXPECT_EQ(RbGrey(0, 0, 100), 11);
    EXPECT_EQ(RbHighlight(0), 50);
    EXPECT_EQ(RbHighlight(100), 125);
    EXPECT_EQ(RbHighlight(240), 255);
}

TEST(RbPageControl, TicksArePostedToTheControlsThread)
{
    TRbPageTimerChain chain(false);
    QWidget parent;
    auto *pc = new TRbPageControl(&parent, &chain);
    pc->addTab(new QWidget, "A");
    pc->addTab(new QWidget, "B");
    CountingSound pulseSound, highlight;
    pc->PulseSound = &pulseSound;
    pc->SetHotTab(1);
    pc->TabDrawn();
    for (int i = 0; i < 20; ++i)
        chain.Tick();
    EXPECT_EQ(pc->Repaints, 0); // nothing delivered inside the tick
    QCoreApplication::processEvents();
    EXPECT_EQ(pc->Repaints, 2);
    EXPECT_EQ(pulseSound.plays, 0); // the page change (adding the first tab) suppressed this pulse
    for (int i = 20; i < 242; ++i)
        chain.Tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(pulseSound.plays, 1);

    pc->HighlightSound = &highlight;
    pc->SetHotTab(0);
    EXPECT_EQ(highlight.plays, 1);
    EXPECT_EQ(pc->Pulse().Countdown, TRbPulse::ResetCountdown);
    pc->SetFlashingDelay(3);
    EXPECT_EQ(pc->Pulse().FlashingDelay, 10);

    // Ticks posted before the control goes reach nothing afterwards.
    pc->TabDrawn();
    for (int i = 0; i < 13; ++i)
        chain.Tick();
    delete pc;
    QCoreApplication::processEvents();
    chain.Tick();
    SUCCEED();
}
