#pragma once
// The utility unit's routines: bits, text, tokens, numbers, a left-to-right calculator, dates,
// the clean-up of typed numbers, dates, times and telephone numbers, mail addresses, rectangles and
// files. Strings are 8-bit texts; positions count from 1. Arguments that the routines cannot
// serve (a hash range of 0, a division by 0, a weekday outside 1..7) raise EConvertError.
#include "base/Exceptions.h"
#include "base/SysUtils.h"

#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr double FLTZERO = 1e-8;

// The system's separators the clean-up routines use; tests set them.
struct XProcsLocale {
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
};
XProcsLocale &xLocale();

// Bits (bit taken modulo 32).
bool bitSet(uint32_t value, int bit);
uint32_t bitOn(uint32_t value, int bit);
uint32_t bitOff(uint32_t value, int bit);
uint32_t bitToggle(uint32_t value, int bit);

// Trimming, filling and pieces.
std::string strTrim(const std::string &s);
std::string strTrimA(const std::string &s);
std::string strTrimChA(const std::string &s, char c);
std::string strTrimChL(const std::string &s, char c);
std::string strTrimChR(const std::string &s, char c);
std::string strPadChL(const std::string &s, char c, int n);
std::string strPadChR(const std::string &s, char c, int n);
std::string strPadChC(const std::string &s, char c, int n);
std::string strPadZeroL(const std::string &s, int n);
std::string strMake(char c, int n);
std::string strCut(const std::string &s, int n);
std::string strLeft(const std::string &s, int n);
std::string strRight(const std::string &s, int n);
std::string strAddSlash(const std::string &s);
std::string strDelSlash(const std::string &s);
char strLastCh(const std::string &s);
std::string strCapitalize(const std::string &s);

// Tokens.
std::string strToken(std::string &s, char sep);
int strTokenCount(const std::string &s, char sep);
std::string strTokenAt(const std::string &s, char sep, int n);
std::vector<std::string> strTokenToStrings(const std::string &s, char sep);
std::string strTokenFromStrings(char sep, const std::vector<std::string> &list);

// Comparing, searching and replacing.
enum TSROption { srWord = 1, srCase = 2, srAll = 4 };
bool strEqual(const std::string &a, const std::string &b);
int strPos(const std::string &sub, const std::string &s, int start);
std::string strReplace(const std::string &s, char c, const std::string &r);
void strChange(std::string &s, const std::string &src, const std::string &dst);
std::string strChangeU(const std::string &s, const std::string &src, const std::string &dst);
void strSearchReplace(std::string &s, const std::string &search, const std::string &replace, int options);
int32_t strHash(const std::string &s, int32_t max);

// Numbers and floating point.
int32_t intPow(int32_t base, int32_t exp);
int32_t intPercent(int32_t a, int32_t b);
std::string intZero(int32_t n, int len);
long double fltRound(long double x, int d);
long double fltPower(long double base, long double exp);
long double fltCalc(const std::string &s);

// Dates (day numbers since 1899-12-30).
TDateTime dateBeginOfWeek(TDateTime d, int day);
int dateWeekOfYear(TDateTime d);
TDateTime dateQuicken(TDateTime d, char &key);
int64_t timeToInt(TDateTime t);

// Clean-up of typed values.
std::string strNiceNum(const std::string &s);
std::string strNiceDateDefault(const std::string &s, const std::string &defaultDate);
std::string strNiceTime(const std::string &s);
std::string strNicePhone(const std::string &s);
std::string strSoundex(const std::string &s);
std::string strByteSize(int64_t n);
std::string strEncrypt(const std::string &s, uint16_t key);
std::string strDecrypt(const std::string &s, uint16_t key);
void strDebug(const std::string &s);

// Mail and telephone addresses. The service's mail domain and tag are configuration values.
extern std::string xMailDomain;
bool comIsPelk(const std::string &s);
bool comIsInt(const std::string &s);
std::string comPelkToInt(const std::string &s);
std::string comIntToPelk(const std::string &s);
std::string comNormFax(const std::string &name, const std::string &fax);
std::string comNormInt(const std::string &name, const std::string &s);
// The calling location comes from "telephon.ini" in the given folder when it has one.
std::string comNormPhone(const std::string &s, const std::string &iniFolder = std::string());

// Rectangles (left, top, right, bottom as in QRect's coordinates x1, y1, x2 + 1, y2 + 1 would not
// be: these are the plain four numbers).
struct TRectL {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRectL &) const = default;
};
TRectL rectSet(int32_t l, int32_t t, int32_t r, int32_t b);
TRectL rectBounds(int32_t l, int32_t t, int32_t w, int32_t h);
int32_t rectWidth(const TRectL &r);
int32_t rectHeight(const TRectL &r);
void rectGrow(TRectL &r, int32_t d);
void rectRelativeMove(TRectL &r, int32_t dx, int32_t dy);
void rectMoveTo(TRectL &r, int32_t x, int32_t y);
bool rectInclude(const TRectL &inner, const TRectL &outer);
bool rectPoint(const TRectL &r, int32_t x, int32_t y);
TRectL rectIntersection(const TRectL &a, const TRectL &b);
bool rectIsIntersection(const TRectL &a, const TRectL &b);
bool rectIsValid(const TRectL &r);
bool rectIsNull(const TRectL &r);
bool rectIsSquare(const TRectL &r);
void rectCentralPoint(const TRectL &r, int32_t &x, int32_t &y);

// A rectangle kept as left, top, width and height; starts at 10, 10, 90 x 10.
class TPersistentRect {
public:
    TRectL Rect = rectSet(10, 10, 100, 20);
    int32_t GetLeft() const { return Rect.Left; }
    int32_t GetTop() const { return Rect.Top; }
    int32_t GetWidth() const { return rectWidth(Rect); }
    int32_t GetHeight() const { return rectHeight(Rect); }
    void SetLeft(int32_t v) { Rect = rectBounds(v, GetTop(), GetWidth(), GetHeight()); }
    void SetTop(int32_t v) { Rect = rectBounds(GetLeft(), v, GetWidth(), GetHeight()); }
    void SetWidth(int32_t v) { Rect = rectBounds(GetLeft(), GetTop(), v, GetHeight()); }
    void SetHeight(int32_t v) { Rect = rectBounds(GetLeft(), GetTop(), GetWidth(), v); }
    void Assign(const TPersistentRect &o) { Rect = o.Rect; }
};

// Files and processes. Programs are started from an argument list, never through a shell.
int64_t fileSize(const std::string &name);
bool fileWildcard(const std::string &name);
void fileShredder(const std::string &name);
bool fileCopy(const std::string &src, const std::string &dst);
// A new, empty file in the temporary folder named "TMP" + unique text + ext, made exclusively.
std::string fileTemp(const std::string &ext);
bool fileExec(const std::string &commandLine, bool hidden, bool wait);
bool fileRedirectExec(const std::string &commandLine, std::vector<std::string> &output);
std::string fileTypeName(const std::string &name);
std::string ExtractName(const std::string &name);
std::string sysTempPath();
int64_t sysColorDepth();
