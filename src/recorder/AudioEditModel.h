#pragma once
// The audio editor's arithmetic without a window: the position on the 387-pixel ruler and in
// seconds, the begin and end markers, the mouse and keyboard selection, the ruler's label and
// tick steps, the time text of the position edit, and the byte range a cut removes. The editor
// window draws and routes input; everything it decides comes from here.
#include <cstdint>
#include <string>
#include <vector>

class AudioEditModel {
public:
    // Geometry of the ruler and bar area.
    static constexpr int FRulerLeft = 16;
    static constexpr int FBarTop = 101;
    static constexpr int FRulerWidth = 387;
    static constexpr int FBarHeight = 11;

    // ---- position ----
    // Ignored unless above 0.
    void SetTotalTime(double seconds);
    double TotalTime() const { return FTotalTime; }
    double PixelsPerSecond() const { return FPixelsPerSecond; }
    // Clamps to 0 .. FRulerWidth - 1; the time follows (pixel / pixels per second). A placed
    // marker that is not being dragged is deselected. False when the scale is 0 (the editor then
    // closes).
    bool SetCurPos(int pixel);
    // Clamps to 0 .. TotalTime; the pixel follows (trunc(pixels per second * t)).
    void SetCurTime(double seconds);
    int CurPos() const { return FCurPos; }
    double CurTime() const { return FCurTime; }

    // ---- markers ----
    bool InIsMarked() const { return FInIsMarked; }
    bool OutIsMarked() const { return FOutIsMarked; }
    bool InIsSelected() const { return FInIsSelected; }
    bool OutIsSelected() const { return FOutIsSelected; }
    bool AnyMarked() const { return FInIsMarked || FOutIsMarked; }
    int BeginPixel() const { return FBeginPixel; }
    int EndPixel() const { return FEndPixel; }
    double BeginTime() const { return FBeginTime; }
    double EndTime() const { return FEndTime; }
    // Places a marker at pixel p (clamped to 0 .. FRulerWidth) with time t; a begin right of the
    // end marker clears the end first (and the other way round). With select the placed marker
    // becomes selected (and then follows the position's steps).
    void PlaceBegin(int p, double t, bool select = true);
    void PlaceEnd(int p, double t, bool select = true);
    void ClearBegin();
    void ClearEnd();
    void ClearMarkers();
    // The mark buttons (Ctrl+B, Ctrl+E): clear the marker when it is selected, else place it at
    // the position, selected (it then follows the position keys until Esc deselects it).
    void MarkBegin();
    void MarkEnd();
    // Selecting a placed marker moves the position to it and deselects the other one.
    void SetInIsSelected(bool selected);
    void SetOutIsSelected(bool selected);
    void DeselectMarkers();
    bool Dragging = false; // a marker is being dragged: position moves keep it selected

    // ---- stepping (keys and buttons); a selected marker follows the position ----
    void StepPixels(int pixels);
    void StepSeconds(double seconds);
    void GoToTime(double seconds);

    // ---- selection (mouse on the ruler, Shift with the arrows) ----
    void SetUserStartPos(int pixel);
    void SetUserEndPos(int pixel);
    int UserStartPos() const { return FUserStartPos; }
    int UserEndPos() const { return FUserEndPos; }
    // Swaps anchor and end when needed, moves the position to the anchor and, when the range
    // spans more than 2 pixels, places the begin marker (selected) and the end marker.
    void FinishSelection();
    // The width of the position mark: the selection's span while it runs left, at least 2.
    int MarkWidth() const;

    // Where the begin and end marker pictures stand (left edges in window pixels).
    int BeginMarkerLeft() const { return FRulerLeft + FBeginPixel - 10; }
    int EndMarkerLeft() const { return FRulerLeft + FEndPixel - 3; }

    // After a cut: the new length (0 leaves it), both markers cleared, the position at t.
    void AfterCut(double newTotal, double positionTime);

private:
    double FTotalTime = 0;
    double FPixelsPerSecond = 0;
    int FCurPos = 0;
    double FCurTime = 0;
    bool FInIsMarked = false, FOutIsMarked = false;
    bool FInIsSelected = false, FOutIsSelected = false;
    int FBeginPixel = 0, FEndPixel = FRulerWidth;
    double FBeginTime = 0, FEndTime = 0;
    int FUserStartPos = 0, FUserEndPos = 0;
    bool FInSetTime = false;
    void FollowSelected(bool in, bool out);
};

namespace AudioEditRuler {

struct TSteps {
    int64_t A = 0;           // the length in half seconds, rounded up to the step
    int64_t V = 0;           // the chosen step in half seconds
    int64_t LabelTenths = 0; // label step in tenths of a second
    int TickPixels = 0;      // tick step in pixels
};
TSteps Steps(double totalTime);

struct TTick {
    int X, Y1, Y2;
};
struct TLabel {
    int Right; // the text ends here (right-aligned)
    std::string Text;
};
struct TLayout {
    std::vector<TTick> Ticks; // includes the end line
    std::vector<TLabel> Labels;
};
// The ruler of a section of totalTime seconds on FRulerWidth pixels.
TLayout Layout(double totalTime);
// The label of the time tenths/10 seconds on a ruler of a section of totalTime seconds.
std::string Label(int64_t tenths, double totalTime);

} // namespace AudioEditRuler

namespace AudioEditTime {
// "hh:mm:ss.t", each field truncated.
std::string Format(double seconds);
// hours * 3600 + minutes * 60 + seconds + tenths / 10, split at the last ":" and the last ".";
// blank or non-digit fields count as 0.
double Parse(const std::string &text);
} // namespace AudioEditTime

namespace AudioEditBytes {
// The frame-aligned cassette position (counted from the start of the file) of t seconds into a
// PCM section that starts at messageStart.
int64_t PcmPosition(int64_t messageStart, double t, int sampleRate, int channels, int bits);
// The main window's position (raw bytes of the section file, on its linear scale of
// rawBytesPerSecond) for t seconds into a compressed section.
int64_t OggPosition(double rawBytesPerSecond, double t);

struct TRange {
    int64_t Start = 0, End = 0;
    bool Empty() const { return End <= Start; }
};
// The cut range of the markers: begin and end times (a missing begin counts as 0, a missing end
// as the section's length), turned into positions, put in order and held within
// [messageStart, messageEnd]. Empty when nothing would be removed.
TRange PcmCutRange(int64_t messageStart, int64_t messageEnd, double beginTime, double endTime, int sampleRate,
                   int channels, int bits);
// The samples (per channel) the markers select in a compressed section of totalSamples at rate:
// each marker time x rate, put in order and held within [0, totalSamples].
TRange OggCutSamples(int64_t totalSamples, int rate, double beginTime, double endTime);
} // namespace AudioEditBytes
