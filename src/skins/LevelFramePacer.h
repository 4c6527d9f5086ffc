#pragma once
// When the level display paints a new picture. Every picture costs the window a wake-up and a
// round trip to the display server, so the display takes a buffer at most 10 times a second: a
// level line still moves smoothly to the eye. A picture due just before the ticker's next step
// waits for that step and is painted with it. The display at rest is always shown at once.
// Times are milliseconds of one steady clock.
#include <cstdint>

class LevelFramePacer {
public:
    // The least time between two pictures. The pictures come with the position timer's ticks or
    // the recorder's hand-overs, both about a tenth of a second apart; one that comes a few
    // milliseconds early is taken all the same, or it would wait for the next and the display
    // would skip a frame.
    static constexpr int64_t FrameMs = 100;
    static constexpr int64_t EarlyMs = 10;

    enum class TLevelFrame { Show, Keep };

    // A buffer of levels came at now; tickerStepIn is the time to the ticker's next step (-1 when
    // it does not move). Show: paint it now (counted as a picture); Keep: hold it for later.
    TLevelFrame LevelsCame(int64_t now, int tickerStepIn);
    // The display goes to rest: the next buffer is painted at once.
    void Rested() { FLastFrame = -1; }
    // The ticker stepped at now while a kept picture waits: true when it is due and joins the
    // ticker's paint (counted as a picture).
    bool TickerStepped(int64_t now);

private:
    bool Due(int64_t now) const;
    int64_t FLastFrame = -1;
};
