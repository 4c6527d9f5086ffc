// Transcription mode's segment cycle on a virtual clock, its segment keys, and the exact time
// positioner's arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "recorder/PositionerModel.h"
#include "recorder/TranscriptionCycle.h"

namespace {

// 16-bit stereo at 44.1 kHz.
constexpr int64_t BPS = 176400;
constexpr int Frame = 4;

struct Event {
    double time;
    const char *what;
    int64_t position;
};

// Plays a section from its start with the position timer ticking every 50 ms on a virtual clock
// and records each pause and resume, until the clock reaches `until` seconds.
std::vector<Event> runCycle(TranscriptionCycle &cycle, int64_t start, double until)
{
    std::vector<Event> events;
    int64_t position = start;
    int64_t openedAt = start; // the output device counts from here
    double pauseEnds = -1;
    cycle.PlayStarted(position);
    for (int tick = 1; tick * 0.05 <= until + 1e-9; ++tick) {
        const double now = tick * 0.05;
        if (pauseEnds >= 0) {
            if (now + 1e-9 >= pauseEnds) {
                position = cycle.ResumePosition(position);
                openedAt = position;
                pauseEnds = -1;
                events.push_back({now, "resume", position});
            }
            continue;
        }
        position += BPS / 20;
        const double played = static_cast<double>(position - openedAt) / BPS;
        if (cycle.SegmentOver(played)) {
            pauseEnds = now + cycle.PauseMs() / 1000.0;
            events.push_back({now, "pause", position});
        }
    }
    return events;
}

} // namespace

TEST(Transcription, CycleOfFivePlayedTwelvePausedOneBack)
{
    TranscriptionCycle cycle; // 5 s, 12 s, 1.0 s: the stored defaults
    cycle.SetSection(1000, 1000 + 60 * BPS, BPS, Frame);
    const auto events = runCycle(cycle, 1000, 40.0);
    ASSERT_GE(events.size(), 4u);
    // Play a little over 5 s, pause 12 s, resume 1 s before where it paused.
    EXPECT_EQ(std::string(events[0].what), "pause");
    EXPECT_NEAR(events[0].time, 5.05, 1e-6);
    EXPECT_EQ(events[0].position, 1000 + BPS * 101 / 20);
    EXPECT_EQ(std::string(events[1].what), "resume");
    EXPECT_NEAR(events[1].time - events[0].time, 12.0, 1e-6);
    EXPECT_EQ(events[1].position, events[0].position - BPS);
    // The next segment again lasts the length from where it resumed.
    EXPECT_EQ(std::string(events[2].what), "pause");
    EXPECT_NEAR(events[2].time - events[1].time, 5.05, 1e-6);
    EXPECT_EQ(events[2].position, events[1].position + BPS * 101 / 20);
    EXPECT_EQ(events[3].position, events[2].position - BPS);
    for (const auto &e : events)
        EXPECT_EQ((e.position - 1000) % Frame, 0);
}

TEST(Transcription, StepBackAndForward)
{
    const int64_t start = 4000, end = start + 30 * BPS;
    TranscriptionCycle cycle;
    cycle.SetSection(start, end, BPS, Frame);
    const int64_t d = 4 * BPS; // 5 s - 1 s
    ASSERT_EQ(cycle.Step(), d);

    struct Case {
        const char *what;
        int64_t segment, position;
        bool forward;
        int64_t expected;
    } cases[] = {
        {"back, more than a second in: the segment start", start + 2 * d, start + 2 * d + 3 * BPS, false, start + 2 * d},
        {"back, within the first second: one step further", start + 2 * d, start + 2 * d + BPS / 2, false, start + d},
        {"back, before the segment start: the step that holds it", start + 2 * d, start + d + 10, false, start + d},
        {"back, never before the section start", start + 1000, start + 1002, false, start},
        {"forward from before the segment start", start + 2 * d, start + d, true, start + 2 * d},
        {"forward: the next segment", start + d, start + d + 7, true, start + 2 * d},
        {"forward near the end stays below it", start + 7 * d, end - 10, true, start + 7 * d},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cycle.PlayStarted(c.segment);
        bool resumeOnly = true;
        const int64_t n = c.forward ? cycle.StepForward(c.position, resumeOnly) : cycle.StepBack(c.position);
        EXPECT_EQ(n, c.expected);
        EXPECT_LT(n, end);
        EXPECT_EQ(cycle.SegmentStart(), n);
        EXPECT_EQ((n - start) % Frame, 0);
        if (c.forward) {
            EXPECT_FALSE(resumeOnly);
        }
    }

    // During an automatic pause forward only ends the pause.
    cycle.PlayStarted(start);
    ASSERT_TRUE(cycle.SegmentOver(5.1));
    bool resumeOnly = false;
    EXPECT_EQ(cycle.StepForward(start + 5 * BPS, resumeOnly), start + 5 * BPS);
    EXPECT_TRUE(resumeOnly);
    // Back ends it too, by moving.
    EXPECT_EQ(cycle.StepBack(start + 5 * BPS), start);
    EXPECT_FALSE(cycle.Pausing());
}

TEST(Transcription, StepIsNeverZeroAndSettingsRound)
{
    for (double rewind : {0.0, 0.9, 1.0, 1.5, 3.0}) {
        SCOPED_TRACE(rewind);
        TranscriptionCycle cycle;
        cycle.Length = 1;
        cycle.Rewind = rewind;
        cycle.SetSection(0, 10 * BPS, BPS, Frame);
        EXPECT_GT(cycle.Step(), 0);
        EXPECT_EQ(cycle.Step() % Frame, 0);
        cycle.PlayStarted(0);
        bool resumeOnly = false;
        EXPECT_LT(cycle.StepForward(10 * BPS - 1, resumeOnly), 10 * BPS);
    }
    // A section shorter than a step: forward stays inside.
    TranscriptionCycle tiny;
    tiny.SetSection(100, 120, BPS, Frame);
    tiny.PlayStarted(100);
    bool resumeOnly = false;
    EXPECT_EQ(tiny.StepForward(110, resumeOnly), 100);
    EXPECT_EQ(TranscriptionCycle::RewindTenths(0.7), 7);
    EXPECT_EQ(TranscriptionCycle::RewindTenths(1.0), 10);
}

TEST(Positioner, ClickKeysAndWheelLandOnWholeFrames)
{
    // 60 s of 16-bit mono at 22050 Hz.
    const int64_t second = 44100, start = 1000, end = start + 60 * second;
    PositionerModel p;
    p.Open(start, end, start, 2);
    p.Click(108, 216);
    EXPECT_EQ(p.Position(), start + 30 * second);
    EXPECT_EQ(p.Label("01:00 / 00:30"), "50% ( 00:30)");
    p.Click(77, 216);
    EXPECT_EQ(p.Progress() % 2, 0);
    p.Click(400, 216); // dragged past the end
    EXPECT_EQ(p.Progress(), p.Maximum());
    p.Click(-5, 216);
    EXPECT_EQ(p.Progress(), 0);
    EXPECT_EQ(p.Label("01:00 / 00:00"), "0% ( 00:00)");

    // Ctrl+Right with a wheel step of 10: a tenth per tick, up to the end; with Shift a hundredth.
    p.TimerStep(true, false, 10);
    EXPECT_EQ(p.Progress(), 6 * second);
    for (int i = 0; i < 20; ++i)
        p.TimerStep(true, false, 10);
    EXPECT_EQ(p.Progress(), p.Maximum());
    p.TimerStep(false, true, 10);
    EXPECT_EQ(p.Progress(), p.Maximum() - 60 * second / 100);

    // Wheel: no modifier moves by the given step; Ctrl the wheel percentage; Ctrl+Shift 1 %.
    p.Open(start, end, start + 10 * second, 2);
    p.Wheel(true, false, false, 10, 22051);
    EXPECT_EQ(p.Progress(), 10 * second + 22050);
    p.Wheel(false, true, false, 10, 22051);
    EXPECT_EQ(p.Progress(), 4 * second + 22050);
    p.Wheel(false, true, true, 10, 22051);
    EXPECT_EQ(p.Progress(), 4 * second + 22050 - 60 * second / 100);

    // An empty section never divides by zero.
    p.Open(0, 0, 0, 4);
    p.Click(100, 216);
    p.TimerStep(true, false, 10);
    EXPECT_EQ(p.Progress(), 0);
    EXPECT_EQ(p.Label("00:00 / 00:00"), "0% ( 00:00)");
}

TEST(Positioner, OpensOnlyWhenIdleAtNormalSpeedWithASection)
{
    EXPECT_TRUE(PositionerModel::CanOpen(false, false, false, "01:00 / 00:10"));
    EXPECT_FALSE(PositionerModel::CanOpen(false, false, false, "00:00 / 00:00"));
    EXPECT_FALSE(PositionerModel::CanOpen(false, true, false, "01:00 / 00:10"));
    EXPECT_FALSE(PositionerModel::CanOpen(false, false, true, "01:00 / 00:10"));
    EXPECT_FALSE(PositionerModel::CanOpen(true, false, false, "01:00 / 00:10"));
}

TEST(Positioner, OpensUnderTheCursorAndStaysOnTheScreen)
{
    // A 216 x 18 window (frame included: 230 x 40) on a 1280 x 1024 screen; the counter label
    // is 14 pixels high.
    struct Case {
        int x, y, screenLeft, left, top;
    } cases[] = {
        {100, 100, 0, 100, 119},        // at the cursor, below the counter
        {1200, 100, 0, 1050, 119},      // would pass the right edge
        {100, 1000, 0, 100, 944},       // would pass the bottom: twice its height above it
        {2500, 100, 1280, 2330, 119},   // the second screen of two side by side
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        const auto place = PositionerModel::Place(c.x, c.y, 14, 230, 40, c.screenLeft, 0, 1280, 1024);
        EXPECT_EQ(place.Left, c.left);
        EXPECT_EQ(place.Top, c.top);
    }
}
