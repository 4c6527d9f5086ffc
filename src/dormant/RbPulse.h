#pragma once
// The hot-tab pulse of the glyph page control, as a plain state machine: one step per timer tick.
// The hot tab rests, then shows the in-between, full and in-between phases; each phase lasts its
// delay plus one tick. Entering the full phase asks for the pulse sound unless a highlight sound
// has just played.
#include <cstdint>

class TRbPulse {
public:
    static constexpr int ResetCountdown = 12;

    bool Flashing = true;
    int32_t FlashedDelay = 6;
    int32_t FlashingDelay = 6;
    int32_t UnFlashedDelay = 200;

    int Phase = 0;
    int Countdown = ResetCountdown;
    int HotTab = -1;
    bool Drawn = false;
    bool SuppressPulseSound = false;

    struct Step {
        bool Repaint = false;   // the hot tab's area is to be repainted
        bool PulseSound = false; // the pulse sound is to be played
    };
    // One tick.
    Step UpdateHighlighted();
    // A change of the hot tab, the mouse leaving, a page about to change or a page change.
    void Reset();
    // Sets a delay the way the published setters do: values below 10 become 10.
    static int32_t ClampDelay(int32_t value) { return value < 10 ? 10 : value; }
};

// A glyph's grey value and its highlighted channel, as the page control draws them.
inline int RbGrey(int r, int g, int b)
{
    return (29 * b + 150 * g + 77 * r) / 256;
}
inline int RbHighlight(int c)
{
    if (c == 0)
        return 50;
    const int v = c + c / 4;
    return v > 255 ? 255 : v;
}
