/*
 * Holds a place in a section as a byte offset from its start, and turns clicks, timer steps and
 * wheel turns into new offsets. All of them end in one setter that limits and aligns the value, so
 * callers may pass offsets outside the section. Opening sets the range that the other moves rely
 * on.
 */
#include "recorder/PositionerModel.h"

#include <algorithm>

bool PositionerModel::CanOpen(bool busy, bool recording, bool changedSpeed, const std::string &counterText)
{
    return !busy && !recording && !changedSpeed && counterText != "00:00 / 00:00";
}

void PositionerModel::Open(int64_t sectionStart, int64_t sectionEnd, int64_t position, int frameSize)
{
    // Range and frame size come first, because the setter uses both.
    FStart = sectionStart;
    FMaximum = std::max<int64_t>(0, sectionEnd - sectionStart);
    FFrame = std::max(1, frameSize);
    set(position - sectionStart);
}

void PositionerModel::set(int64_t progress)
{
    progress = std::clamp<int64_t>(progress, 0, FMaximum);
    // Rounds down to a whole frame: with 4-byte frames, 11 becomes 8, and a range of 10 ends at 8.
    FProgress = progress / FFrame * FFrame;
}

void PositionerModel::Click(int x, int width)
{
    if (width <= 0)
        return;
    set(FMaximum * x / width);
}

void PositionerModel::TimerStep(bool forward, bool fine, int wheelStep)
{
    const double percent = fine ? 1.0 : static_cast<double>(wheelStep);
    const auto step = static_cast<int64_t>(static_cast<double>(FMaximum) * percent / 100.0);
    set(forward ? FProgress + step : FProgress - step);
}

void PositionerModel::Wheel(bool forward, bool ctrl, bool shift, int wheelStep, int64_t oneStep)
{
    // Ctrl alone moves by wheelStep percent, Ctrl with Shift by one percent, anything else by
    // oneStep.
    int64_t step = oneStep;
    if (ctrl && !shift)
        step = static_cast<int64_t>(static_cast<double>(FMaximum) * wheelStep / 100.0);
    else if (ctrl && shift)
        step = FMaximum / 100;
    set(forward ? FProgress + step : FProgress - step);
}

std::string PositionerModel::Label(const std::string &counterText) const
{
    const int64_t percent = FProgress > 0 && FMaximum > 0 ? FProgress * 100 / FMaximum : 0;
    const size_t slash = counterText.find('/');
    const std::string position = slash == std::string::npos ? std::string() : counterText.substr(slash + 1);
    return std::to_string(percent) + "% (" + position + ")";
}

PositionerModel::TPlace PositionerModel::Place(int cursorX, int cursorY, int labelHeight, int width, int height,
                                               int screenLeft, int screenTop, int screenWidth, int screenHeight)
{
    TPlace place {cursorX, cursorY + labelHeight + 5};
    if (place.Left + width > screenLeft + screenWidth)
        place.Left = screenLeft + screenWidth - width;
    // Too low on the screen, the window is lifted two heights from the bottom edge: at height 60
    // on a 1080 screen its top is 960.
    if (place.Top + height > screenTop + screenHeight)
        place.Top = screenTop + screenHeight - 2 * height;
    return place;
}
