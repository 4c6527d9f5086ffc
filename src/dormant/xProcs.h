#pragma once
// The utility unit's routines: bits, text, tokens, numbers, a left-to-right calculator, dates,
// variants, the clean-up of typed numbers, dates, times and telephone numbers, and mail addresses
// (rectangles, files, processes, the registry and the system are in xProcsSystem.h and
// xProcsRegistry.h). Strings are 8-bit texts; positions count from 1. Arguments that the routines cannot
// serve (a hash range of 0, a division by 0, a weekday outside 1..7) raise EConvertError.
#include "base/Exceptions.h"
#include "base/SysUtils.h"

#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char *CRLF = "\r\n";
inline constexpr double FLTZERO = 1e-8;
inline constexpr const char *DIGITS = "0123456789";

using TBit = int; // 0 to 31
enum TDataType { dtInteger, dtBoolean, dtString, dtDate, dtTime, dtFloat, dtCurrency };
enum TDayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };
enum TMonth { NoneMonth, January, February, March, April, May, June, July, August, September, October,
              November, December };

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
std::string strPadL(const std::string &s, int n);
std::string strPadR(const std::string &s, int n);
std::string strPadC(const std::string &s, int n);
std::string strPadZeroL(const std::string &s, int n);
std::string strMake(char c, int n);
std::string strSpace(int n);
std::string strCut(const std::string &s, int n);
std::string strLeft(const std::string &s, int n);
std::string strRight(const std::string &s, int n);
std::string strAddSlash(const std::string &s);
std::string strDelSlash(const std::string &s);
char strLastCh(const std::string &s);
void strStripLast(std::string &s);
// The system's case mapping of the Windows-1252 code page: one byte to one byte, so that positions
// found in a mapped text hold in the original.
std::string strUpper(const std::string &s);
std::string strLower(const std::string &s);
// OEM (code page 850) to ANSI (code page 1252) and back, byte for byte; a character the other
// code page lacks becomes "?", so the length stays.
std::string strOemAnsi(const std::string &s);
std::string strAnsiOem(const std::string &s);
std::string strCapitalize(const std::string &s);
// The program's parameters 1 to n joined by single blanks (empty without an application object).
std::string strCmdLine();

// Tokens.
std::string strToken(std::string &s, char sep);
int strTokenCount(const std::string &s, char sep);
std::string strTokenAt(const std::string &s, char sep, int n);
std::vector<std::string> strTokenToStrings(const std::string &s, char sep);
std::string strTokenFromStrings(char sep, const std::vector<std::string> &list);

// Comparing, searching and replacing.
enum TSROption { srWord = 1, srCase = 2, srAll = 4 };
bool strEqual(const std::string &a, const std::string &b);
// s2 starts with s1: exact, ignoring case.
bool strComp(const std::string &s1, const std::string &s2);
bool strCompU(const std::string &s1, const std::string &s2);
// s1 occurs in s2: exact, ignoring case.
bool strContains(const std::string &s1, const std::string &s2);
bool strContainsU(const std::string &s1, const std::string &s2);
int strPos(const std::string &sub, const std::string &s, int start);
std::string strReplace(const std::string &s, char c, const std::string &r);
void strChange(std::string &s, const std::string &src, const std::string &dst);
std::string strChangeU(const std::string &s, const std::string &src, const std::string &dst);
void strSearchReplace(std::string &s, const std::string &search, const std::string &replace, int options);
int32_t strHash(const std::string &s, int32_t max);

// Files of text. strProfile reads a value of an initialisation file (cut to 254 characters; the
// default when the file, section or key is missing). strFileLoad gives the file's lines, each
// followed by CR LF. strFileSave writes exactly the bytes of s into a new copy that replaces the old
// file only when complete; a failed save leaves the old file as it was. Files larger than
// kTextFileCap are refused before anything is read.
inline constexpr int64_t kTextFileCap = int64_t(64) << 20;
std::string strProfile(const std::string &fileName, const std::string &section, const std::string &key,
                       const std::string &defaultValue);
std::string strFileLoad(const std::string &fileName);
void strFileSave(const std::string &fileName, const std::string &s);

// Numbers and floating point.
int32_t intCenter(int32_t a, int32_t b);
int32_t intMax(int32_t a, int32_t b);
int32_t intMin(int32_t a, int32_t b);
int32_t intPow(int32_t base, int32_t exp);
int32_t intPow10(int32_t n);
int32_t intSign(int32_t n);
int32_t intPercent(int32_t a, int32_t b);
std::string intZero(int32_t n, int len);
// Whether |n| is a prime number (0 and 1 are not; 2 and 3 are).
bool intPrime(int32_t n);
long double fltRound(long double x, int d);
long double fltAdd(long double a, long double b, int d);
long double fltSub(long double a, long double b, int d);
long double fltMul(long double a, long double b, int d);
long double fltDiv(long double a, long double b, int d);
bool fltEqual(long double a, long double b, int d);
bool fltEqualZero(long double x);
bool fltUnEqualZero(long double x);
bool fltGreaterZero(long double x);
bool fltLessZero(long double x);
long double fltNeg(long double x, bool negate);
long double fltPositiv(long double x);
long double fltNegativ(long double x);
long double fltPower(long double base, long double exp);
long double fltCalc(const std::string &s);

// Variants. A currency value is kept as a whole number of ten-thousandths, as the class library's
// currency type is.
struct TCurrency {
    int64_t Value = 0; // value x 10000
    bool operator==(const TCurrency &) const = default;
};
QVariant varIIF(bool condition, const QVariant &a, const QVariant &b);
std::string varToStr(const QVariant &v);
void varDebug(const QVariant &v);
// The system's text of a floating-point number (15 significant digits, the decimal separator) and
// of a date.
std::string xFloatText(long double x);
std::string xDateText(TDateTime d);

// Dates (day numbers since 1899-12-30).
int dateYear(TDateTime d);
int dateMonth(TDateTime d);
int dateDay(TDateTime d);
TDateTime dateBeginOfYear(TDateTime d);
TDateTime dateEndOfYear(TDateTime d);
TDateTime dateBeginOfMonth(TDateTime d);
TDateTime dateEndOfMonth(TDateTime d);
TDateTime dateBeginOfQuarter(TDateTime d);
TDateTime dateEndOfQuarter(TDateTime d);
TDateTime dateBeginOfWeek(TDateTime d, int day);
int dateWeekOfYear(TDateTime d);
int dateDayOfYear(TDateTime d);
int dateDayOfWeek(TDateTime d); // 0 Sunday .. 6 Saturday
bool dateLeapYear(TDateTime d);
int dateDaysInMonth(TDateTime d);
TDateTime dateQuicken(TDateTime d, char &key);
int timeHour(TDateTime t);
int timeMin(TDateTime t);
int timeSec(TDateTime t);
int64_t timeToInt(TDateTime t);
// Minutes to add to local time to get universal time.
int timeZoneOffset();

// Clean-up of typed values.
std::string strNiceNum(const std::string &s);
std::string strNiceDate(const std::string &s);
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
std::string comFaxToPelk(const std::string &s);
std::string comNormFax(const std::string &name, const std::string &fax);
std::string comNormInt(const std::string &name, const std::string &s);
// The service's tag, as "compuserve: ", is its name in lower case.
extern std::string xMailServiceName;
std::string comNormPelk(const std::string &name, const std::string &s);
// The calling location comes from "telephon.ini" in the given folder when it has one.
std::string comNormPhone(const std::string &s, const std::string &iniFolder = std::string());
