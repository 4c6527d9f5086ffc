/*
 * Keeps an edit position twice, as a pixel on the ruler and as seconds, and derives one from the
 * other through a scale that SetTotalTime sets, so a length must be set before positions mean
 * anything. Position moves go through SetCurPos, which also drops the marker selection; stepping
 * therefore notes the selection first and places that marker again afterwards. The free functions
 * hold no state: they choose the ruler's steps and labels, convert time text, and turn marker
 * times into byte or sample ranges for a cut.
 */
#include "recorder/AudioEditModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void AudioEditModel::SetTotalTime(double seconds)
{
    // Written as a negation so that NaN is refused along with zero and negative lengths.
    if (!(seconds > 0))
        return;
    FTotalTime = seconds;
    FPixelsPerSecond = FRulerWidth / seconds;
    // An unmarked end stands for the end of the section, so it moves with the length; a marked one
    // keeps its time.
    if (!FOutIsMarked)
        FEndTime = seconds;
}

bool AudioEditModel::SetCurPos(int pixel)
{
    FCurPos = std::clamp(pixel, 0, FRulerWidth - 1);
    if (!Dragging)
        FInIsSelected = FOutIsSelected = false;
    // SetCurTime has already stored the exact time. Deriving it again from the truncated pixel
    // would lose precision: with 100 s on the ruler (3.87 pixels per second), 10 s falls on pixel
    // 38, which reads back as about 9.82 s.
    if (FInSetTime)
        return true;
    if (FPixelsPerSecond <= 0)
        return false;
    FCurTime = std::min(FCurPos / FPixelsPerSecond, FTotalTime);
    return true;
}

void AudioEditModel::SetCurTime(double seconds)
{
    // The time may reach the full length although the pixel stops at FRulerWidth - 1. A position
    // set by pixel stays just short of the end.
    FCurTime = std::clamp(seconds, 0.0, std::max(0.0, FTotalTime));
    FInSetTime = true;
    SetCurPos(static_cast<int>(std::trunc(FPixelsPerSecond * FCurTime)));
    FInSetTime = false;
}

void AudioEditModel::PlaceBegin(int p, double t, bool select)
{
    // A marker may stand at FRulerWidth itself, one pixel beyond the last position, so that an end
    // marker can include the whole section.
    p = std::clamp(p, 0, FRulerWidth);
    // The order is judged by pixels, not times; markers on the same pixel are both kept.
    if (FOutIsMarked && p > FEndPixel)
        ClearEnd();
    FBeginPixel = p;
    FBeginTime = std::clamp(t, 0.0, FTotalTime);
    FInIsMarked = true;
    if (select)
        SetInIsSelected(true);
}

void AudioEditModel::PlaceEnd(int p, double t, bool select)
{
    p = std::clamp(p, 0, FRulerWidth);
    if (FInIsMarked && p < FBeginPixel)
        ClearBegin();
    FEndPixel = p;
    FEndTime = std::clamp(t, 0.0, FTotalTime);
    FOutIsMarked = true;
    if (select)
        SetOutIsSelected(true);
}

void AudioEditModel::ClearBegin()
{
    FInIsSelected = false;
    FInIsMarked = false;
    FBeginPixel = 0;
    FBeginTime = 0;
}

void AudioEditModel::ClearEnd()
{
    FOutIsSelected = false;
    FOutIsMarked = false;
    // Cleared markers fall back to the section's limits, so a range read from FBeginTime and
    // FEndTime is still complete with one marker or none.
    FEndPixel = FRulerWidth;
    FEndTime = FTotalTime;
}

void AudioEditModel::ClearMarkers()
{
    ClearBegin();
    ClearEnd();
}

void AudioEditModel::MarkBegin()
{
    if (FInIsSelected)
        ClearBegin();
    else
        PlaceBegin(FCurPos, FCurTime);
}

void AudioEditModel::MarkEnd()
{
    if (FOutIsSelected)
        ClearEnd();
    else
        PlaceEnd(FCurPos, FCurTime);
}

void AudioEditModel::SetInIsSelected(bool selected)
{
    if (!FInIsMarked || !selected) {
        FInIsSelected = false;
        return;
    }
    const bool dragging = Dragging;
    Dragging = false;
    SetCurTime(FBeginTime);
    Dragging = dragging;
    // Set only after SetCurTime, because the SetCurPos inside it clears both selection flags while
    // Dragging is false.
    FInIsSelected = true;
    FOutIsSelected = false;
}

void AudioEditModel::SetOutIsSelected(bool selected)
{
    if (!FOutIsMarked || !selected) {
        FOutIsSelected = false;
        return;
    }
    const bool dragging = Dragging;
    Dragging = false;
    SetCurTime(FEndTime);
    Dragging = dragging;
    FOutIsSelected = true;
    FInIsSelected = false;
}

void AudioEditModel::DeselectMarkers() { FInIsSelected = FOutIsSelected = false; }

// The flags come from the caller, who read them before moving the position, since the move itself
// clears them. Placing selects the marker again, so the next step carries it on; a begin stepped
// past a marked end clears that end.
void AudioEditModel::FollowSelected(bool in, bool out)
{
    if (in)
        PlaceBegin(FCurPos, FCurTime);
    else if (out)
        PlaceEnd(FCurPos, FCurTime);
}

void AudioEditModel::StepPixels(int pixels)
{
    const bool in = FInIsSelected, out = FOutIsSelected;
    SetCurPos(FCurPos + pixels);
    FollowSelected(in, out);
}

void AudioEditModel::StepSeconds(double seconds) { GoToTime(FCurTime + seconds); }

void AudioEditModel::GoToTime(double seconds)
{
    const bool in = FInIsSelected, out = FOutIsSelected;
    SetCurTime(seconds);
    FollowSelected(in, out);
}

void AudioEditModel::SetUserStartPos(int pixel)
{
    FUserStartPos = FUserEndPos = std::clamp(pixel, 0, FRulerWidth);
    SetCurPos(pixel);
}

void AudioEditModel::SetUserEndPos(int pixel)
{
    FUserEndPos = std::clamp(pixel, 0, FRulerWidth);
    // The position stays at the left edge of the range, whichever way the selection runs.
    SetCurPos(std::min(FUserStartPos, FUserEndPos));
}

int AudioEditModel::MarkWidth() const { return std::max(2, std::abs(FUserEndPos - FUserStartPos)); }

void AudioEditModel::FinishSelection()
{
    int anchor = FUserStartPos, end = FUserEndPos;
    if (end < anchor)
        std::swap(anchor, end);
    SetCurPos(anchor);
    // Dragging from pixel 200 back to 100 at 3.87 pixels per second marks about 25.84 s to 51.68
    // s. The old markers are cleared first so that they cannot affect the new pair.
    if (end - anchor > 2 && FPixelsPerSecond > 0) {
        const double a = std::min(anchor / FPixelsPerSecond, FTotalTime);
        const double e = std::min(end / FPixelsPerSecond, FTotalTime);
        ClearMarkers();
        PlaceBegin(anchor, a);
        PlaceEnd(end, e);
        // PlaceEnd has moved the position to the end marker; selecting the begin brings it back to
        // the anchor.
        SetInIsSelected(true);
    }
    FUserStartPos = FUserEndPos = FCurPos;
}

void AudioEditModel::AfterCut(double newTotal, double positionTime)
{
    // The length must come first: ClearEnd copies it and SetCurTime uses the new scale.
    SetTotalTime(newTotal);
    ClearMarkers();
    SetCurTime(positionTime);
}

// ---------------------------------------------------------------------------------------------

namespace AudioEditRuler {

TSteps Steps(double totalTime)
{
    TSteps s;
    if (!(totalTime > 0))
        return s;
    // Works in whole half seconds. The step v runs 5, 10, 50, 300, 600, 3000 and so on until it
    // suits the length, which is then rounded up to a multiple of v. For 61.7 s, a is 123, v
    // becomes 10 and a becomes 130: a label every 13 s and a tick every 20 pixels. Below half a
    // second a is 0, and so are the label and tick steps.
    int64_t a = static_cast<int64_t>(std::trunc(totalTime * 2));
    int64_t v = 5;
    for (int counter = 0; counter < 3; ++counter) {
        if (6 * v >= a)
            break;
        v *= 2;
        if (15 * v >= a)
            break;
        v *= 5;
        if (18 * v >= a)
            break;
        v *= 6;
    }
    if (a % v > 0)
        a += v - a % v;
    s.A = a;
    s.V = v;
    s.LabelTenths = a; // A half seconds x 0.1 = A tenths of a second
    s.TickPixels = static_cast<int>(std::trunc(a / 10.0 * 0.25 * (AudioEditModel::FRulerWidth / totalTime)));
    return s;
}

std::string Label(int64_t tenths, double totalTime)
{
    const int64_t h = tenths / 36000, m = tenths / 600 % 60, sec = tenths / 10 % 60, t = tenths % 10;
    char buffer[64];
    // From 4500.5 s on, Steps picks v of at least 3000, so labels fall on whole minutes and the
    // seconds are left out: "20", "40", "1:00". Shorter rulers show seconds, and tenths only when
    // not zero, as in "1:15.4".
    if (totalTime >= 4500.5 && sec == 0) {
        if (h != 0)
            std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(h), static_cast<long long>(m));
        else
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(m));
        return buffer;
    }
    std::string text;
    if (h != 0)
        text = std::to_string(h) + ":";
    if (m != 0 || h != 0) {
        std::snprintf(buffer, sizeof buffer, h != 0 ? "%02lld:" : "%lld:", static_cast<long long>(m));
        text += buffer;
        std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(sec));
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(sec));
    }
    text += buffer;
    if (t != 0)
        text += "." + std::to_string(t);
    return text;
}

TLayout Layout(double totalTime)
{
    TLayout layout;
    const int end = AudioEditModel::FRulerWidth;
    layout.Ticks.push_back({end, 1, 10});
    const TSteps steps = Steps(totalTime);
    const int d = steps.TickPixels;
    // A label step of 0 would leave x at 0 and the loop below would never end.
    if (steps.LabelTenths == 0 || d == 0) {
        layout.Labels.push_back({end, "00:00"});
        return layout;
    }
    const double pps = end / totalTime;
    int x = 0;
    std::string pending;
    for (int64_t k = 0;; ++k) {
        // A label is added one round late, once its place is known to lie before the end line; one
        // at or beyond it is dropped. Its text ends 2 pixels left of its tick.
        if (!pending.empty())
            layout.Labels.push_back({x - 2, pending});
        static constexpr int top[4] = {1, 4, 4, 4};
        static constexpr int bottom[4] = {10, 7, 10, 7};
        for (int i = 0; i < 4; ++i) {
            const int tx = x + i * d;
            if (tx >= end)
                break;
            layout.Ticks.push_back({tx, top[i], bottom[i]});
        }
        // Computed from k each time rather than added up, so truncation does not accumulate. For
        // 61.7 s the labels' ticks stand at 81, 163, 244 and 326.
        x = static_cast<int>(std::trunc((k + 1) * (steps.LabelTenths / 10.0) * pps));
        pending = Label((k + 1) * steps.LabelTenths, totalTime);
        if (x >= end)
            break;
    }
    return layout;
}

} // namespace AudioEditRuler

namespace AudioEditTime {

std::string Format(double seconds)
{
    // The small addition keeps a value just under a tenth from dropping to the one before:
    // 2.9999999999 s gives "00:00:03.0". Hours wrap at 100.
    const int64_t tenths = static_cast<int64_t>(std::trunc(std::max(0.0, seconds) * 10 + 1e-6));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%lld", static_cast<long long>(tenths / 36000 % 100),
                  static_cast<long long>(tenths / 600 % 60), static_cast<long long>(tenths / 10 % 60),
                  static_cast<long long>(tenths % 10));
    return buffer;
}

namespace {
int64_t field(const std::string &text)
{
    int64_t value = 0;
    // Other characters are skipped, not treated as an end, so "1 2" reads as 12 and a minus sign
    // has no effect.
    for (char c : text)
        if (c >= '0' && c <= '9')
            value = value * 10 + (c - '0');
    return value;
}
} // namespace

double Parse(const std::string &text)
{
    // Fields are taken off from the right, so "90" is seconds, "2:05" is 125 s and "1:02:03.5" is
    // 3723.5 s. No field is limited to 59.
    std::string rest = text;
    int64_t tenths = 0, seconds = 0, minutes = 0, hours = 0;
    if (const auto dot = rest.rfind('.'); dot != std::string::npos) {
        tenths = field(rest.substr(dot + 1));
        rest.resize(dot);
    }
    if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        seconds = field(rest.substr(colon + 1));
        rest.resize(colon);
        if (const auto colon2 = rest.rfind(':'); colon2 != std::string::npos) {
            minutes = field(rest.substr(colon2 + 1));
            hours = field(rest.substr(0, colon2));
        } else {
            minutes = field(rest);
        }
    } else {
        seconds = field(rest);
    }
    return static_cast<double>(hours * 3600 + minutes * 60 + seconds) + static_cast<double>(tenths) * 0.1;
}

} // namespace AudioEditTime

namespace AudioEditBytes {

int64_t PcmPosition(int64_t messageStart, double t, int sampleRate, int channels, int bits)
{
    // At least 1, because the remainder below divides by it.
    const int64_t frame = std::max(1, channels * bits / 8);
    const double perSecond = static_cast<double>(sampleRate) * static_cast<double>(frame);
    const int64_t position = messageStart + static_cast<int64_t>(std::trunc(perSecond * std::max(0.0, t)));
    return position - position % frame;
}

int64_t OggPosition(double rawBytesPerSecond, double t)
{
    return static_cast<int64_t>(std::trunc(rawBytesPerSecond * std::max(0.0, t)));
}

TRange PcmCutRange(int64_t messageStart, int64_t messageEnd, double beginTime, double endTime, int sampleRate,
                   int channels, int bits)
{
    TRange r{PcmPosition(messageStart, beginTime, sampleRate, channels, bits),
             PcmPosition(messageStart, endTime, sampleRate, channels, bits)};
    if (r.End < r.Start)
        std::swap(r.Start, r.End);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a messageEnd before messageStart gives an empty range.
    r.Start = std::clamp(r.Start, messageStart, std::max(messageStart, messageEnd));
    r.End = std::clamp(r.End, messageStart, std::max(messageStart, messageEnd));
    return r;
}

TRange OggCutSamples(int64_t totalSamples, int rate, double beginTime, double endTime)
{
    // Rounds to the nearest sample, so 1.5 s at 44100 is 66150. A rate or total of 0 or less gives
    // an empty range, which lets AudioEditOggCut::Cut call this before it checks either.
    const auto at = [rate](double t) { return std::llround(std::max(0.0, t) * std::max(0, rate)); };
    TRange r{at(beginTime), at(endTime)};
    if (r.End < r.Start)
        std::swap(r.Start, r.End);
    const int64_t total = std::max<int64_t>(0, totalSamples);
    r.Start = std::clamp<int64_t>(r.Start, 0, total);
    r.End = std::clamp<int64_t>(r.End, 0, total);
    return r;
}

} // namespace AudioEditBytes
