#pragma once
// Wide strings and code pages: the layer's two string kinds, the UTF-8 and UTF-7 codecs,
// conversions through any Windows code page, code-page queries, the wide command line and
// resource strings loaded as wide text.
#include <cstdint>
#include <string>

class QString;

// A counted string of 16-bit code units (UTF-16, surrogates kept as they are).
using WideChar = char16_t;
using WideString = std::u16string;
// A counted string of 8-bit characters in some code page.
using AnsiString = std::string;
// An AnsiString whose bytes are UTF-8; the codecs never add a byte-order mark.
using UTF8String = std::string;

QString WideToQString(const WideString &s);
WideString QStringToWide(const QString &s);

// Code pages with a meaning of their own.
inline constexpr uint32_t CP_ACP = 0;
inline constexpr uint32_t CP_OEMCP = 1;
inline constexpr uint32_t CP_MACCP = 2;
inline constexpr uint32_t CP_THREAD_ACP = 3;
inline constexpr uint32_t CP_UTF7 = 65000;
inline constexpr uint32_t CP_UTF8 = 65001;

// The process's ANSI code page (what CP_ACP stands for): 1252 unless the program chooses another.
uint32_t GetACP();
void SetACP(uint32_t codePage);
// The OEM code page (CP_OEMCP): 437 unless the program chooses another.
uint32_t GetOEMCP();
void SetOEMCP(uint32_t codePage);

// The code page used by the layer's implicit ANSI <-> wide conversions; 0 stands for CP_ACP.
extern uint32_t DefaultSystemCodePage;

// UTF-8. The encoder writes a valid surrogate pair as one 4-byte sequence and a lone surrogate
// as a 3-byte sequence, so every wide string round-trips. The decoder accepts 1- to 4-byte
// sequences (and 3-byte surrogates); an overlong form, a stray continuation byte, a byte F5-FF
// or a truncated sequence becomes one U+FFFD per bad piece, so the good text around it survives.
UTF8String UTF8Encode(const WideString &s);
UTF8String WideStringToUTF8(const WideString &s);
WideString UTF8Decode(const UTF8String &s);
WideString UTF8ToWideString(const UTF8String &s);
// Like UTF8Decode, but tells whether the input was well formed; the result is the same text.
bool TryUTF8Decode(const UTF8String &s, WideString &result);

// UTF-7 with the optional direct characters written directly. Invalid input raises
// EUcGeneralError "Invalid UTF7".
AnsiString WideStringToUTF7(const WideString &s);
WideString UTF7ToWideString(const AnsiString &s);

// Conversions through a code page; CP_UTF7 and CP_UTF8 use the codecs above, 0 to 3 the
// process's code pages. A character the code page cannot show becomes "?"; a byte sequence it
// does not define becomes U+FFFD. An unknown code page raises EUcGeneralError.
WideString StringToWideStringEx(const AnsiString &s, uint32_t codePage);
AnsiString WideStringToStringEx(const WideString &s, uint32_t codePage);
// Whether the code page is known to the conversions above.
bool IsValidCodePage(uint32_t codePage);
// Whether c converts to the code page and back unchanged (no default character was used).
bool IsWideCharMappableToCodePage(WideChar c, uint32_t codePage);

// Raw UTF-16LE bytes: an odd last byte is dropped.
WideString UCS2ToWideString(const AnsiString &s);
AnsiString WideStringToUCS2(const WideString &s);

// The ANSI code page of a character set (ANSI_CHARSET 0, RUSSIAN_CHARSET 204, ...); an unknown
// one raises EWin32Error.
uint32_t CharSetToCodePage(uint32_t charSet);
// The ANSI code page of a locale identifier; GetACP when the locale gives none.
uint32_t LCIDToCodePage(uint32_t lcid);
// The code page of the current keyboard layout.
uint32_t KeyboardCodePage();
// A key message's character as a wide character: above 255 unchanged, otherwise one byte of the
// keyboard's code page.
WideChar KeyUnicode(WideChar c);
// Swaps the bytes of every unit in place, up to the terminating zero unit.
void StrSwapByteOrder(WideChar *p);

// The wide command line: the parameters after the program name (empty ones skipped), and the
// program's own file name as parameter 0.
int WideParamCount();
WideString WideParamStr(int index);

// A resource string: an identifier below 0x10000 names an entry of a string table (see
// Uc_LoadStringW); a larger one is the address of a null-terminated 8-bit text, UTF-8 when it
// begins with the UTF-8 byte-order mark, ANSI otherwise.
struct TResStringRec {
    const void *Module;
    uintptr_t Identifier;
};
using TWideCustomLoadResString = bool (*)(const TResStringRec *rec, WideString &value);
extern TWideCustomLoadResString WideCustomLoadResString;
WideString WideLoadResString(const TResStringRec *rec);

// Run-time updates of the string conversions. Nothing here patches machine code: the implicit
// conversions already read DefaultSystemCodePage and the string types are wide throughout, so
// tsWideResourceStrings and tsFixWideStrConcat cannot be applied (and are not needed). Only
// tsFixImplicitCodePage takes effect (it sets DefaultSystemCodePage to CP_ACP); the set returned
// holds only what was applied.
enum TUcSystemUpdate { tsWideResourceStrings = 0, tsFixImplicitCodePage = 1, tsFixWideStrConcat = 2 };
using TUcSystemUpdateSet = uint8_t; // bit n stands for the update with ordinal n
TUcSystemUpdateSet InstallUcSystemUpdates(TUcSystemUpdateSet updates);

// The implicit conversions between the two string kinds, through DefaultSystemCodePage.
WideString AnsiToWide(const AnsiString &s);
AnsiString WideToAnsi(const WideString &s);
