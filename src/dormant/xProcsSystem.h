#pragma once
// The utility unit's second half: rectangle arithmetic, a rectangle kept as a persistent object,
// file and process routines and system information. Programs are started from an argument list,
// never through a shell; the shell's "open" takes only web and mail links and existing local files.
#include "xProcs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Rectangles: the plain four numbers left, top, right, bottom.
struct TRectL {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRectL &) const = default;
};
struct TPointL {
    int32_t X = 0, Y = 0;
    bool operator==(const TPointL &) const = default;
};
TRectL rectSet(int32_t l, int32_t t, int32_t r, int32_t b);
TRectL rectSetPoint(const TPointL &topLeft, const TPointL &bottomRight);
TRectL rectBounds(int32_t l, int32_t t, int32_t w, int32_t h);
int32_t rectWidth(const TRectL &r);
int32_t rectHeight(const TRectL &r);
void rectGrow(TRectL &r, int32_t d);
void rectRelativeMove(TRectL &r, int32_t dx, int32_t dy);
void rectMoveTo(TRectL &r, int32_t x, int32_t y);
bool rectInclude(const TRectL &inner, const TRectL &outer);
bool rectPoint(const TRectL &r, const TPointL &p);
bool rectPoint(const TRectL &r, int32_t x, int32_t y);
TRectL rectIntersection(const TRectL &a, const TRectL &b);
bool rectIsIntersection(const TRectL &a, const TRectL &b);
bool rectIsValid(const TRectL &r);
bool rectsAreValid(const std::vector<TRectL> &rects);
TRectL rectNull();
bool rectIsNull(const TRectL &r);
bool rectIsSquare(const TRectL &r);
TPointL rectCentralPoint(const TRectL &r);
void rectCentralPoint(const TRectL &r, int32_t &x, int32_t &y);

// Turns a value between the stored unit and the unit shown (get true: stored -> shown).
using TUnitConvertEvent = std::function<int32_t(void *sender, int32_t value, bool get)>;

// A rectangle kept as left, top, width and height; starts at (10, 10, 100, 20). With a conversion
// handler, the getters give converted values and the setters take them.
class TPersistentRect {
public:
    TRectL Rect = rectSet(10, 10, 100, 20);
    TUnitConvertEvent OnConvert;

    int32_t GetLeft() const;
    int32_t GetTop() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    void SetLeft(int32_t v);
    void SetTop(int32_t v);
    void SetWidth(int32_t v);
    void SetHeight(int32_t v);
    // Takes the source's left, top, width and height as its getters give them.
    void Assign(const TPersistentRect &source);

private:
    int32_t shown(int32_t stored) const;
    int32_t stored(int32_t shownValue) const;
};

// Files and processes.
int64_t fileSize(const std::string &name);
bool fileWildcard(const std::string &name);
// Opens a web or mail link or an existing local file with the desktop's handler.
bool fileShellOpen(const std::string &name);
// Sends an existing local file to the default printer ("lp" with the file as its one argument).
bool fileShellPrint(const std::string &name);
// The program fileShellPrint starts; tests point it elsewhere.
std::string &xPrintProgram();
void fileShredder(const std::string &name);
bool fileCopy(const std::string &src, const std::string &dst);
// A new, empty file in the temporary folder named "TMP" + unique text + ext, made exclusively.
std::string fileTemp(const std::string &ext);
bool fileExec(const std::string &commandLine, bool hidden, bool wait);
bool fileRedirectExec(const std::string &commandLine, std::vector<std::string> &output);
// The displayed name of an existing file (its name without folder), else name.
std::string fileLongName(const std::string &name);
// The type name of an existing file's content, else the upper-case extension + " File".
std::string fileTypeName(const std::string &name);
// Paths have no short form here: name itself.
std::string fileShortName(const std::string &name);
std::string ExtractName(const std::string &name);

// System.
std::string sysTempPath();
// Waits until at least ms milliseconds have passed, letting the application handle its events.
void sysDelay(int32_t ms);
void sysBeep();
int64_t sysColorDepth();
// Whether the desktop's screen saver is active now (asked over the session bus; false when no
// screen saver answers). The parameter is not used by the query.
bool sysSaverRunning(int32_t unused = 0);
