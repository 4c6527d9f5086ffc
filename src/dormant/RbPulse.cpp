/*
 * Advances the hot tab's pulse through four phases, with a countdown between steps that runs even
 * while no tab is hot.
 */
#include "RbPulse.h"

TRbPulse::Step TRbPulse::UpdateHighlighted()
{
    Step step;
    if (!Flashing)
        return step;
    if (Countdown > 0) {
        --Countdown;
        return step;
    }
    if (HotTab < 0 || !Drawn)
        return step;
    Phase = (Phase + 1) % 4;
    Countdown = Phase == 0 ? UnFlashedDelay : Phase == 2 ? FlashedDelay : FlashingDelay;
    if (Phase == 2)
        step.PulseSound = !SuppressPulseSound;
    // The suppression is used up by one full phase, so the next one sounds again.
    if (Phase == 2)
        SuppressPulseSound = false;
    step.Repaint = true;
    return step;
}

void TRbPulse::Reset()
{
    Phase = 0;
    Countdown = ResetCountdown;
}
