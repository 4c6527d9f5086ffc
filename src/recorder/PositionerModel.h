#pragma once
// The exact time positioner's arithmetic: a gauge over the current section whose progress is the
// position within it. Clicks, the held Ctrl+arrow keys and the wheel change the progress; every
// change lands on a whole frame and stays within the section.
#include <cstdint>
#include <string>

class PositionerModel {
public:
    // The positioner is offered only when idle, not recording, at normal speed, and with a
    // section to move in (the counter does not read "00:00 / 00:00").
    static bool CanOpen(bool busy, bool recording, bool changedSpeed, const std::string &counterText);

    // Where the window opens: its left edge at the cursor, its top below the counter label
    // (labelHeight + 5 under the cursor). A window that would pass the right edge of the
    // screen area [screenLeft, screenLeft + screenWidth) moves left to end at it; one that would
    // pass the bottom edge goes up to twice its height above it.
    struct TPlace {
        int Left = 0, Top = 0;
    };
    static TPlace Place(int cursorX, int cursorY, int labelHeight, int width, int height, int screenLeft,
                        int screenTop, int screenWidth, int screenHeight);

    void Open(int64_t sectionStart, int64_t sectionEnd, int64_t position, int frameSize);

    int64_t Maximum() const { return FMaximum; }
    int64_t Progress() const { return FProgress; }
    int64_t Position() const { return FStart + FProgress; }

    // A press or drag at x of a gauge width pixels wide.
    void Click(int x, int width);
    // One tick of the held arrow key: 1 % of the section, times wheelStep unless fine.
    void TimerStep(bool forward, bool fine, int wheelStep);
    // One wheel notch: with Ctrl alone wheelStep %, with Ctrl and Shift 1 %, else oneStep bytes.
    void Wheel(bool forward, bool ctrl, bool shift, int wheelStep, int64_t oneStep);
    // The label: percent + "% (" + the counter text after its first "/" + ")".
    std::string Label(const std::string &counterText) const;

private:
    void set(int64_t progress);
    int64_t FStart = 0, FMaximum = 0, FProgress = 0;
    int FFrame = 1;
};
