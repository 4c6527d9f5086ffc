#pragma once
// Wide string, path and file routines, the platform flags and the layer's exception classes.
// Paths are native: "/" is the only separator; ":" and "\" are ordinary characters in a name.
#include "Components/Uc/UcSystem.h"
#include "Components/Uc/Ucwindows.h"
#include "base/Exceptions.h"

#include <cstdint>
#include <vector>

class QObject;
class QVariant;

// True on every platform this program runs on: the wide system calls are always there.
extern const bool Win32PlatformIsUnicode;
extern const bool Win32PlatformIsXP;

// The layer's three exception classes; the message is kept as wide text and as UTF-8.
class EUcError : public Exception {
public:
    explicit EUcError(const WideString &message) : Exception(UTF8Encode(message)), FWideMessage(message) {}
    const WideString &WideMessage() const { return FWideMessage; }

private:
    WideString FWideMessage;
};
class EUcGeneralError : public EUcError { using EUcError::EUcError; };
class EUcInternalError : public EUcError { using EUcError::EUcError; };
class EUcUserError : public EUcError { using EUcError::EUcError; };

class EPackageError : public Exception { using Exception::Exception; };

// ---- Wide strings -----------------------------------------------------------------------------

// One argument of WideFormat: an integer, a floating-point number, a wide text or a pointer.
struct TWideFormatArg {
    enum Kind { Int, Float, Text, Pointer } kind;
    int64_t i = 0;
    double d = 0;
    WideString s;
    const void *p = nullptr;
    TWideFormatArg(int v) : kind(Int), i(v) {}
    TWideFormatArg(int64_t v) : kind(Int), i(v) {}
    TWideFormatArg(uint32_t v) : kind(Int), i(v) {}
    TWideFormatArg(double v) : kind(Float), d(v) {}
    TWideFormatArg(const WideString &v) : kind(Text), s(v) {}
    TWideFormatArg(const char16_t *v) : kind(Text), s(v ? v : u"") {}
    TWideFormatArg(const void *v) : kind(Pointer), p(v) {}
};
// The class library's format language ("%[index:][-][width][.prec]type", types d u x e f g n m
// p s, "*" for width or precision taken from the arguments, "%%"), worked in UTF-16 so that no
// character is lost. A bad specifier or a missing or mistyped argument raises EConvertError.
WideString WideFormat(const WideString &format, const std::vector<TWideFormatArg> &args);

// Linguistic comparison (case-sensitive, respectively not) over both whole texts: -1, 0 or 1.
int WideCompareStr(const WideString &a, const WideString &b);
int WideCompareText(const WideString &a, const WideString &b);
bool WideSameStr(const WideString &a, const WideString &b);
bool WideSameText(const WideString &a, const WideString &b);
// Case mapping one unit for one unit, so that positions in the result match the original.
WideString Uc_WideUpperCase(const WideString &s);
WideString Uc_WideLowerCase(const WideString &s);
WideChar WideLastChar(const WideString &s);

inline constexpr uint32_t rfReplaceAll = 1;
inline constexpr uint32_t rfIgnoreCase = 2;
WideString WideStringReplace(const WideString &s, const WideString &oldPattern, const WideString &newPattern,
                             uint32_t flags, bool wholeWord = false);

enum TUcTextLineBreakStyle { tlbsLF = 0, tlbsCRLF = 1, tlbsCR = 2 };
int UcAdjustLineBreaksLength(const WideString &s, TUcTextLineBreakStyle style = tlbsCRLF);
WideString UcAdjustLineBreaks(const WideString &s, TUcTextLineBreakStyle style = tlbsCRLF);

WideString WideQuotedStr(const WideString &s, WideChar quote);
// Reads a quoted text at p (which is moved past it); see the notes in the implementation.
WideString WideExtractQuotedStr(const WideChar *&p, WideChar quote);
WideString WideDequotedStr(const WideString &s, WideChar quote);
WideString WideWrapText(const WideString &line, const WideString &breakText, const WideString &breakChars,
                        int maxColumn);
WideString WideWrapText(const WideString &line, int maxColumn);
int WideTextPos(const WideString &sub, const WideString &s);
bool IsRTF(const WideString &s);
// A variant's value as wide text; a null (or invalid) variant gives the default.
WideString VarToWideStr(const QVariant &v);
WideString VarToWideStrDef(const QVariant &v, const WideString &def);
// Whether the object offers the interface with this identifier (the IID given to
// Q_DECLARE_INTERFACE) or is of the class with this name.
bool Supports(QObject *object, const char *interfaceId);
// Whether the character (or every character) survives the ANSI code page unchanged.
bool IsWideCharMappableToAnsi(WideChar c);
bool IsWideStringMappableToAnsi(const WideString &s);
// Number to text and back with "." as the decimal separator, whatever the locale.
WideString ENG_US_FloatToStr(double value);
double ENG_US_StrToFloat(const WideString &s);

// ---- Null-terminated wide text ----------------------------------------------------------------
WideChar *StrEndW(const WideChar *p);
size_t StrLenW(const WideChar *p);
WideChar *StrLCopyW(WideChar *dest, const WideChar *source, size_t maxLen);
WideChar *StrCopyW(WideChar *dest, const WideChar *source);
WideChar *StrECopyW(WideChar *dest, const WideChar *source);
WideChar *StrPLCopyW(WideChar *dest, const AnsiString &source, size_t maxLen);
WideChar *StrPCopyW(WideChar *dest, const AnsiString &source);
int StrLCompW(const WideChar *a, const WideChar *b, size_t maxLen);
int StrCompW(const WideChar *a, const WideChar *b);
int StrLICompW(const WideChar *a, const WideChar *b, size_t maxLen);
int StrICompW(const WideChar *a, const WideChar *b);
WideChar *StrLowerW(WideChar *p);
WideChar *StrUpperW(WideChar *p);
WideChar *StrPosW(const WideChar *s, const WideChar *sub);
WideChar *StrScanW(const WideChar *p, WideChar c);
WideChar *StrRScanW(const WideChar *p, WideChar c);
WideChar *StrLCatW(WideChar *dest, const WideChar *source, size_t maxLen);
WideChar *StrCatW(WideChar *dest, const WideChar *source);
WideChar *StrMoveW(WideChar *dest, const WideChar *source, size_t count);
WideString StrPasW(const WideChar *p);
// Blocks with a size header; StrBufSizeW gives the capacity in units back.
WideChar *StrAllocW(size_t size);
size_t StrBufSizeW(const WideChar *p);
WideChar *StrNewW(const WideChar *p);
void StrDisposeW(WideChar *p);
using TWideStringDynArray = std::vector<WideString>;
WideString ExtractStringArrayStr(const WideChar *p);
WideString ExtractStringFromStringArray(const WideChar *&p, WideChar separator = 0);
TWideStringDynArray ExtractStringsFromStringArray(const WideChar *p, WideChar separator = 0);

// ---- Paths ------------------------------------------------------------------------------------
bool WideIsPathDelimiter(const WideString &s, int index);
bool WideIsDelimiter(const WideString &delimiters, const WideString &s, int index);
int WideLastDelimiter(const WideString &delimiters, const WideString &s);
WideString WideIncludeTrailingBackslash(const WideString &s);
WideString WideExcludeTrailingBackslash(const WideString &s);
WideString WideExtractFilePath(const WideString &s);   // up to and including the last "/"
WideString WideExtractFileName(const WideString &s);   // after the last "/"
WideString WideExtractFileExt(const WideString &s);
WideString WideChangeFileExt(const WideString &s, const WideString &ext);
WideString WideExtractFileDir(const WideString &s);
WideString WideExtractFileDrive(const WideString &s);  // always empty: there are no drives
WideString WideExtractRelativePath(const WideString &base, const WideString &destination);
WideString WideExpandFileName(const WideString &s);
WideString WideExtractShortPathName(const WideString &s);

// ---- Files ------------------------------------------------------------------------------------
// File attributes as the layer reports them.
inline constexpr uint32_t faReadOnly = 0x01;
inline constexpr uint32_t faHidden = 0x02;
inline constexpr uint32_t faSysFile = 0x04;
inline constexpr uint32_t faVolumeID = 0x08;
inline constexpr uint32_t faDirectory = 0x10;
inline constexpr uint32_t faArchive = 0x20;
inline constexpr uint32_t faAnyFile = 0x3F;

int WideFileCreate(const WideString &name);
int WideFileOpen(const WideString &name, uint32_t mode);
int WideFileGetAttr(const WideString &name);
bool WideFileSetAttr(const WideString &name, int attributes);
bool WideFileExists(const WideString &name);
bool WideDirectoryExists(const WideString &name);
int WideFileAge(const WideString &name);
bool WideForceDirectories(const WideString &dir);
WideString WideFileSearch(const WideString &name, const WideString &dirList);
// Moves or renames a file; never replaces an existing target; works across file systems.
bool WideRenameFile(const WideString &oldName, const WideString &newName);
bool WideDeleteFile(const WideString &name);
bool WideCopyFile(const WideString &source, const WideString &destination, bool failIfExists);
bool WideRemoveDir(const WideString &dir);
bool WideSetCurrentDir(const WideString &dir);

struct TSearchRecW {
    int Time = 0;            // DOS date (high word) and time (low word), local time
    int64_t Size = 0;
    int Attr = 0;
    WideString Name;
    int ExcludeAttr = 0;
    void *FindHandle = nullptr;
    TWin32FindDataW FindData; // the system's record of the entry
};
int WideFindFirst(const WideString &path, int attributes, TSearchRecW &rec);
int WideFindNext(TSearchRecW &rec);
void WideFindClose(TSearchRecW &rec);

// ---- Dates, times, currency -------------------------------------------------------------------
bool ValidDateTimeStr(const WideString &s);
bool ValidDateStr(const WideString &s);
bool ValidTimeStr(const WideString &s);
double UcStrToDateTime(const WideString &s);
double UcStrToDate(const WideString &s);
double UcStrToTime(const WideString &s);
double UcStrToDateTimeDef(const WideString &s, double def);
double UcStrToDateDef(const WideString &s, double def);
double UcStrToTimeDef(const WideString &s, double def);

// A currency value: a 64-bit count of ten-thousandths.
using Currency = int64_t;
struct TCurrencyFmtW {
    uint32_t NumDigits = 0;
    uint32_t LeadingZero = 0;
    uint32_t Grouping = 0;
    const WideChar *lpDecimalSep = nullptr;
    const WideChar *lpThousandSep = nullptr;
    uint32_t NegativeOrder = 0;
    uint32_t PositiveOrder = 0;
    const WideChar *lpCurrencySymbol = nullptr;
};
WideString UcCurrToStr(Currency value, const TCurrencyFmtW *format);
Currency UcStrToCurr(const WideString &s);
bool ValidCurrencyStr(const WideString &s);
Currency UcStrToCurrDef(const WideString &s, Currency def);
void GetDefaultCurrencyFmt(TCurrencyFmtW &format);
WideString WideGetLocaleStr(uint32_t locale, uint32_t item, const WideString &def);

// ---- Operating system and modules -------------------------------------------------------------
[[noreturn]] void RaiseLastOSError();
bool CheckWin32Version(int major, int minor = 0);
void *WinCheckH(void *handle);
int WinCheckFileH(int handle);
void *WinCheckP(void *pointer);
// The full file name of a loaded module; nullptr for the program itself.
WideString WideGetModuleFileName(const void *module);
void *WideSafeLoadLibrary(const WideString &name, uint32_t errorMode = 0x8000);
void *WideLoadPackage(const WideString &name);

// ---- Character classes ------------------------------------------------------------------------
bool IsWideCharUpper(WideChar c);
bool IsWideCharLower(WideChar c);
bool IsWideCharDigit(WideChar c);
bool IsWideCharSpace(WideChar c);
bool IsWideCharPunct(WideChar c);
bool IsWideCharCntrl(WideChar c);
bool IsWideCharBlank(WideChar c);
bool IsWideCharXDigit(WideChar c);
bool IsWideCharAlpha(WideChar c);
bool IsWideCharAlphaNumeric(WideChar c);
