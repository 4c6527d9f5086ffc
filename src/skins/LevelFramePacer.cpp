#include "skins/LevelFramePacer.h"

bool LevelFramePacer::Due(int64_t now) const
{
    // A clock that went back (a new clock after a restart) never holds a picture up.
    return FLastFrame < 0 || now < FLastFrame || now - FLastFrame >= FrameMs - EarlyMs;
}

LevelFramePacer::TLevelFrame LevelFramePacer::LevelsCame(int64_t now, int tickerStepIn)
{
    const bool tickerStepsSoon = tickerStepIn >= 0 && tickerStepIn <= FrameMs / 2;
    if (!Due(now) || tickerStepsSoon)
        return TLevelFrame::Keep;
    FLastFrame = now;
    return TLevelFrame::Show;
}

bool LevelFramePacer::TickerStepped(int64_t now)
{
    if (!Due(now))
        return false;
    FLastFrame = now;
    return true;
}
