/*
 * Converts text between UTF-16 and byte encodings, and uses this for keyboard characters,
 * command-line parameters and resource strings. A conversion first resolves symbolic code pages
 * against the process-wide ANSI and OEM settings, then takes the UTF-7 or UTF-8 code here, an
 * iconv converter for the listed multi-byte pages, or a cached 256-entry table for the rest.
 * Damaged UTF-8 and characters that a table page lacks become substitutes, while invalid UTF-7 and
 * unknown code pages throw. The settings are plain globals without a lock, so they should be set
 * before other threads convert.
 */
#include "Components/Uc/UcSystem.h"
#include "base/CodePages.h"
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QString>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// These stand in for the system's ANSI and OEM pages until SetACP or SetOEMCP changes them.
// Conversions read them on each call, so a change affects later calls at once.
uint32_t gAnsiCodePage = 1252;
uint32_t gOemCodePage = 437;

// Identifier carries the address of a text here, not a resource number. WideLoadResString tells
// the two apart by size.
const TResStringRec SInvalidUTF7 = {nullptr, reinterpret_cast<uintptr_t>("Invalid UTF7")};
const TResStringRec SUnknownCodePage = {nullptr, reinterpret_cast<uintptr_t>("Unknown code page %d")};

} // namespace

// Holds the symbolic value, so AnsiToWide and WideToAnsi follow later SetACP calls.
uint32_t DefaultSystemCodePage = CP_ACP;
// An optional hook that WideLoadResString asks before its own lookup; null means none is
// installed.
TWideCustomLoadResString WideCustomLoadResString = nullptr;

// Both types hold 16-bit units, so the data is copied unchanged. The length is passed along, which
// keeps embedded zeros.
QString WideToQString(const WideString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.data()), static_cast<qsizetype>(s.size()));
}

WideString QStringToWide(const QString &s)
{
    return WideString(reinterpret_cast<const char16_t *>(s.utf16()), static_cast<size_t>(s.size()));
}

uint32_t GetACP() { return gAnsiCodePage; }
void SetACP(uint32_t codePage) { gAnsiCodePage = codePage; }
uint32_t GetOEMCP() { return gOemCodePage; }
void SetOEMCP(uint32_t codePage) { gOemCodePage = codePage; }

// ---------------------------------------------------------------------------------------------
// UTF-8

UTF8String UTF8Encode(const WideString &s)
{
    UTF8String out;
    // Three bytes per unit is the worst case, since a surrogate pair needs four bytes for two
    // units.
    out.reserve(s.size() * 3);
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t u = s[i];
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x1F600, written as F0 9F 98
        // 80. The bound on i + 1 comes before the next unit is read.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            ++i;
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u <= 0x7F) {
            out += static_cast<char>(u);
        } else if (u <= 0x7FF) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // A surrogate without its partner also lands here and is written as three bytes.
            // TryUTF8Decode accepts that form, so such a unit survives a round trip.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

UTF8String WideStringToUTF8(const WideString &s) { return UTF8Encode(s); }

// result always receives the whole text, with U+FFFD for each bad piece; the return value only
// tells whether there was one. Empty input succeeds.
bool TryUTF8Decode(const UTF8String &s, WideString &result)
{
    result.clear();
    // The output never has more units than the input has bytes: even a four-byte sequence gives
    // just two.
    result.reserve(s.size());
    bool ok = true;
    const auto *p = reinterpret_cast<const uint8_t *>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            result += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        int need;
        uint32_t v;
        uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            v = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            v = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0; // shorter forms would be overlong
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            v = b & 0x07;
            // A second byte below 0x90 would encode a value under 0x10000, which has a shorter
            // form.
            if (b == 0xF0)
                lo = 0x90;
            // A second byte above 0x8F would pass 0x10FFFF, the last code point.
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            // A stray continuation byte, an overlong lead (C0, C1) or a byte that UTF-8 never uses.
            result += u'\uFFFD';
            ok = false;
            ++i;
            continue;
        }
        size_t k = i + 1;
        bool good = true;
        for (int j = 0; j < need; ++j, ++k) {
            if (k >= n) {
                good = false;
                break;
            }
            const uint8_t c = p[k];
            // The narrowed range applies to the second byte alone; later ones may be anything from
            // 0x80 to 0xBF.
            const uint8_t l = j == 0 ? lo : 0x80, h = j == 0 ? hi : 0xBF;
            if (c < l || c > h) {
                good = false;
                break;
            }
            v = (v << 6) | (c & 0x3F);
        }
        if (!good) {
            // The lead and the valid continuation bytes after it make one bad piece.
            result += u'\uFFFD';
            ok = false;
            // Decoding resumes at the byte that did not fit, as it may start a character: E2 82 41
            // gives U+FFFD and then "A". k is at least i + 1, so the loop always advances.
            i = k;
            continue;
        }
        // Values beyond 16 bits are split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // which gives D83D and DE00.
        if (v >= 0x10000) {
            v -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (v >> 10));
            result += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            result += static_cast<char16_t>(v);
        }
        i = k;
    }
    return ok;
}

// Drops the success flag, so damaged input shows only as U+FFFD in the result.
WideString UTF8Decode(const UTF8String &s)
{
    WideString result;
    TryUTF8Decode(s, result);
    return result;
}

WideString UTF8ToWideString(const UTF8String &s) { return UTF8Decode(s); }

// ---------------------------------------------------------------------------------------------
// UTF-7

namespace {

// A character's position is its 6-bit value. The encoder indexes this string directly and the
// inverse table is built from it.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct Utf7Tables {
    std::array<uint8_t, 128> mustShiftSafe {};
    // 1 marks an ASCII character that WideStringToUTF7 must write in Base64. Among the printable
    // ones these are '+', the backslash and '~'.
    std::array<uint8_t, 128> mustShiftOptional {};
    // Gives the 6-bit value of a Base64 character, or -1 for a character that ends a shifted run.
    std::array<int16_t, 128> inverse {};

    Utf7Tables()
    {
        const char direct[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'(),-./:?";
        const char optional[] = "!\"#$%&*;<=>@[]^_`{|}";
        const char spaces[] = "\t\r\n ";
        // Everything starts as "must shift" and the lists below clear their entries, so a
        // character in none of them stays encoded.
        mustShiftSafe.fill(1);
        mustShiftOptional.fill(1);
        for (const char *p = direct; *p; ++p)
            mustShiftSafe[uint8_t(*p)] = mustShiftOptional[uint8_t(*p)] = 0;
        for (const char *p = spaces; *p; ++p)
            mustShiftSafe[uint8_t(*p)] = mustShiftOptional[uint8_t(*p)] = 0;
        for (const char *p = optional; *p; ++p)
            mustShiftOptional[uint8_t(*p)] = 0;
        inverse.fill(-1);
        for (int i = 0; i < 64; ++i)
            inverse[uint8_t(kBase64[i])] = static_cast<int16_t>(i);
    }
};

const Utf7Tables &utf7()
{
    static const Utf7Tables tables; // built once, thread-safely, on first use
    return tables;
}

// The range test must come first, as the table has only 128 entries.
bool isBase64Char(uint32_t c) { return c < 128 && utf7().inverse[c] >= 0; }

} // namespace

// Direct characters are copied; runs of others are written as '+' and Base64. Pending bits sit at
// the top of the 32-bit word. Fewer than 6 remain between units, so adding 16 always fits.
AnsiString WideStringToUTF7(const WideString &s)
{
    const Utf7Tables &t = utf7();
    AnsiString out;
    out.reserve(s.size() * 2 + 4);
    uint32_t bits = 0;
    int nbits = 0;
    bool shifted = false;
    // One extra pass beyond the last unit flushes a run that is still open.
    for (size_t i = 0; i <= s.size(); ++i) {
        const bool atEnd = i == s.size();
        const uint32_t r = atEnd ? 0 : s[i];
        const bool needShift = !atEnd && (r > 0x7F || t.mustShiftOptional[r]);
        if (needShift && !shifted) {
            out += '+';
            // Outside a run a plus sign has the short form "+-" and opens no run. Inside a run it
            // is encoded like the other shifted characters.
            if (r == '+') {
                out += '-';
                continue;
            }
            shifted = true;
        }
        if (shifted) {
            if (needShift) {
                bits |= r << (16 - nbits);
                nbits += 16;
            } else if (nbits % 6) {
                // Fills the last Base64 digit with zero bits. U+00A3 gives two full digits and 4
                // spare bits, which become a third: "+AKM".
                nbits += 6 - nbits % 6;
            }
            while (nbits >= 6) {
                out += kBase64[bits >> 26];
                bits <<= 6;
                nbits -= 6;
            }
            if (!needShift) {
                // The closing '-' is needed only where the next character would be read as part of
                // the run or taken as its end: "+AKM-a", but "+AKM" before a blank or at the end
                // of the text.
                if (!atEnd && (isBase64Char(r) || r == '-'))
                    out += '-';
                shifted = false;
                bits = 0;
                nbits = 0;
            }
        }
        if (!needShift && !atEnd)
            out += static_cast<char>(r);
    }
    return out;
}

// Alternates between direct text and shifted runs. Errors are only noted during the scan, and any
// one of them makes the whole call throw at the end.
WideString UTF7ToWideString(const AnsiString &s)
{
    const Utf7Tables &t = utf7();
    WideString out;
    out.reserve(s.size());
    bool invalid = false, shifted = false, first = false, wrote = false;
    uint32_t bits = 0;
    int nbits = 0;
    size_t i = 0;
    const size_t n = s.size();
    for (;;) {
        const bool have = i < n;
        const uint8_t c = have ? uint8_t(s[i]) : 0;
        if (shifted) {
            const bool ends = !have || c > 0x7F || t.inverse[c] < 0;
            if (!ends) {
                // New digits enter at the bottom; bits already used move up and are ignored, since
                // nbits tells how many low bits still count.
                bits = (bits << 6) | uint32_t(t.inverse[c]);
                nbits += 6;
                first = false;
                ++i;
                while (nbits >= 16) {
                    out += static_cast<char16_t>((bits >> (nbits - 16)) & 0xFFFF);
                    nbits -= 16;
                    wrote = true;
                }
                continue;
            }
            if (have && (c == '+' || c == '-')) {
                ++i; // the terminator is consumed
                // "+-" stands for a plus sign: first is still set because no Base64 digit
                // followed. Any other run must have produced at least one unit, so "+A-" is
                // invalid.
                if (c == '-' && first)
                    out += u'+';
                else if (!wrote)
                    invalid = true;
            } else if (!wrote) {
                invalid = true;
            }
            // Bits left over at the end of a run are padding and must be zero. "+AKM-" passes,
            // while "+AKN-" leaves a set bit and is invalid.
            if (nbits > 0 && (bits & ((1u << nbits) - 1)) != 0)
                invalid = true;
            bits = 0;
            nbits = 0;
            shifted = false;
            // A character other than the terminator has not been consumed, so the next pass
            // handles it as direct text. At the end of the input the next pass leaves the loop.
            continue;
        }
        if (!have)
            break;
        ++i;
        if (c == '+') {
            shifted = true;
            first = true;
            wrote = false;
        } else {
            out += static_cast<char16_t>(c);
            if (c > 0x7F)
                invalid = true;
        }
    }
    if (invalid)
        throw EUcGeneralError(WideLoadResString(&SInvalidUTF7));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Code pages

namespace {

// Turns the symbolic page numbers into real ones at the time of the call; other numbers pass
// through unchanged.
uint32_t resolveCodePage(uint32_t cp)
{
    switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: return gAnsiCodePage;
    case CP_OEMCP: return gOemCodePage;
    case CP_MACCP: return 10000;
    default: return cp;
    }
}

// Decides between iconv and the byte table. A multi-byte page must be listed here, or its text
// would be converted one byte at a time.
bool isMultiByte(uint32_t cp)
{
    switch (cp) {
    case 932: case 936: case 949: case 950: case 1361:
    case 50220: case 51932: case 51936: case 51949: case 54936:
        return true;
    default:
        return false;
    }
}

// A single-byte code page as two tables. Bytes the system converter does not define stand for
// the code point of the same number, as the Windows tables of these code pages have it.
struct SingleByteTable {
    std::array<char16_t, 256> toWide {};
    // Holds only characters that some byte stands for; a failed lookup means the page cannot
    // express the character.
    std::unordered_map<char16_t, uint8_t> fromWide;
};

// Builds a page's table on first use and returns null if iconv does not know the page. Failures
// are not cached. The lock is held while building, so two threads do not build the same table, and
// finished tables are const and can be read without it.
std::shared_ptr<const SingleByteTable> singleByteTable(uint32_t cp)
{
    static std::mutex lock;
    static std::map<uint32_t, std::shared_ptr<const SingleByteTable>> cache;
    std::lock_guard guard(lock);
    auto it = cache.find(cp);
    if (it != cache.end())
        return it->second;
    IconvConverter conv("UTF-16LE", IconvCodePageName(cp));
    if (!conv.Valid())
        return nullptr;
    auto table = std::make_shared<SingleByteTable>();
    for (int b = 255; b >= 0; --b) {
        const char in[1] = {static_cast<char>(b)};
        const char *ip = in;
        size_t inLeft = 1;
        char buf[8];
        char *op = buf;
        size_t outLeft = sizeof buf;
        conv.Reset();
        char16_t w = static_cast<char16_t>(b);
        // Only a result of exactly one UTF-16 unit is taken. No result, or a longer one, leaves w
        // at the byte's own number.
        if (conv.Run(ip, inLeft, op, outLeft) && op - buf == 2)
            w = static_cast<char16_t>(uint8_t(buf[0]) | (uint8_t(buf[1]) << 8));
        table->toWide[size_t(b)] = w;
        table->fromWide[w] = static_cast<uint8_t>(b); // lower bytes win when two share a character
    }
    cache.emplace(cp, table);
    return table;
}

// Always throws, so callers need no path for its return. A text without "%d" is used as it stands.
void raiseUnknownCodePage(uint32_t cp)
{
    WideString text = WideLoadResString(&SUnknownCodePage);
    const auto at = text.find(u"%d");
    if (at != WideString::npos)
        text.replace(at, 2, QStringToWide(QString::number(cp)));
    throw EUcGeneralError(text);
}

WideString multiByteToWide(const AnsiString &s, uint32_t cp)
{
    IconvConverter conv("UTF-16LE", IconvCodePageName(cp));
    if (!conv.Valid())
        raiseUnknownCodePage(cp);
    return conv.DecodeToUtf16(s.data(), s.size());
}

// Converts one character per call, so one that the page lacks costs a single '?' and not the rest
// of the text. UTF-32 gives the converter a complete character in a fixed four bytes.
AnsiString wideToMultiByte(const WideString &s, uint32_t cp)
{
    IconvConverter conv(IconvCodePageName(cp), "UTF-32LE");
    if (!conv.Valid())
        raiseUnknownCodePage(cp);
    AnsiString out;
    out.reserve(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner is no character and is replaced without asking
            // iconv.
            out += '?';
            continue;
        }
        // Low byte first, as the "UTF-32LE" name demands. The top byte is 0 because code points
        // end at 0x10FFFF.
        const char in[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), 0};
        const char *ip = in;
        size_t inLeft = 4;
        char buf[16];
        char *op = buf;
        size_t outLeft = sizeof buf;
        if (conv.Run(ip, inLeft, op, outLeft)) {
            out.append(buf, size_t(op - buf));
        } else {
            out += '?';
            // Clears the converter's state after a failure so that it does not affect the next
            // character.
            conv.Reset();
        }
    }
    return out;
}

} // namespace

bool IsValidCodePage(uint32_t codePage)
{
    const uint32_t cp = resolveCodePage(codePage);
    if (cp == CP_UTF7 || cp == CP_UTF8)
        return true;
    // The check builds and caches the table, so a following conversion with this page finds it
    // ready.
    if (!isMultiByte(cp))
        return singleByteTable(cp) != nullptr;
    IconvConverter conv("UTF-16LE", IconvCodePageName(cp));
    return conv.Valid();
}

WideString StringToWideStringEx(const AnsiString &s, uint32_t codePage)
{
    const uint32_t cp = resolveCodePage(codePage);
    if (cp == CP_UTF7)
        return UTF7ToWideString(s);
    if (cp == CP_UTF8)
        return UTF8Decode(s);
    if (isMultiByte(cp))
        return multiByteToWide(s, cp);
    const auto table = singleByteTable(cp);
    if (!table)
        raiseUnknownCodePage(cp);
    WideString out(s.size(), u'\0');
    // Each byte gives one unit, and the table has an entry for all 256. The cast matters because a
    // plain char may be signed, which would turn 0xE9 into a negative index.
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = table->toWide[uint8_t(s[i])];
    return out;
}

// The reverse of StringToWideStringEx. With a table page, what the page cannot express becomes
// '?'.
AnsiString WideStringToStringEx(const WideString &s, uint32_t codePage)
{
    const uint32_t cp = resolveCodePage(codePage);
    if (cp == CP_UTF7)
        return WideStringToUTF7(s);
    if (cp == CP_UTF8)
        return UTF8Encode(s);
    if (isMultiByte(cp))
        return wideToMultiByte(s, cp);
    const auto table = singleByteTable(cp);
    if (!table)
        raiseUnknownCodePage(cp);
    AnsiString out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t u = s[i];
        const auto it = table->fromWide.find(u);
        if (it != table->fromWide.end()) {
            out += static_cast<char>(it->second);
        } else {
            out += '?';
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
                ++i; // one character, one substitute
        }
    }
    return out;
}

bool IsWideCharMappableToCodePage(WideChar c, uint32_t codePage)
{
    // Answered first, because a real question mark looks the same as the substitute tested for
    // below.
    if (c == u'?')
        return true;
    const WideString one(1, c);
    const AnsiString a = WideStringToStringEx(one, codePage);
    // The character must also come back unchanged, which rules out conversions to a mere
    // look-alike.
    return a != "?" && StringToWideStringEx(a, codePage) == one;
}

WideString AnsiToWide(const AnsiString &s) { return StringToWideStringEx(s, DefaultSystemCodePage); }
AnsiString WideToAnsi(const WideString &s) { return WideStringToStringEx(s, DefaultSystemCodePage); }

// Reads the low byte first on every machine. An odd last byte is dropped by the division.
WideString UCS2ToWideString(const AnsiString &s)
{
    WideString out(s.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(uint8_t(s[2 * i]) | (uint8_t(s[2 * i + 1]) << 8));
    return out;
}

// Writes the low byte first, and surrogates go out as two separate units.
AnsiString WideStringToUCS2(const WideString &s)
{
    AnsiString out(s.size() * 2, '\0');
    for (size_t i = 0; i < s.size(); ++i) {
        out[2 * i] = static_cast<char>(s[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(s[i] >> 8);
    }
    return out;
}

uint32_t CharSetToCodePage(uint32_t charSet)
{
    if (const uint32_t codePage = CodePageOfCharSet(charSet))
        return codePage;
    // A page of 0 means the character set is unknown. The error code is set first because
    // RaiseLastOSError builds its exception from it; the return after it is not reached.
    SetLastError(ERROR_INVALID_PARAMETER);
    RaiseLastOSError();
    return 0;
}

// The primary language picks the page; the full id matters only where one language is written with
// different pages, so 0x0404 gives 950 and 0x0804 gives 936. Languages not listed get the current
// ANSI page.
uint32_t LCIDToCodePage(uint32_t lcid)
{
    const uint32_t lang = LANGIDFROMLCID(lcid);
    switch (PRIMARYLANGID(static_cast<uint16_t>(lang))) {
    case 0x04: // Chinese: Taiwan, Hong Kong and Macao use Big5
        return (lang == 0x0404 || lang == 0x0C04 || lang == 0x1404) ? 950 : 936;
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x1E: return 874;
    case 0x2A: return 1258;
    case 0x01: case 0x20: case 0x29: return 1256;
    case 0x0D: return 1255;
    case 0x08: return 1253;
    case 0x1F: case 0x2C: case 0x43: return lang == 0x082C || lang == 0x0843 ? 1251 : 1254;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x19: case 0x22: case 0x23: case 0x02: case 0x2F: case 0x3F: case 0x40: case 0x44: case 0x50:
    case 0x28:
        return 1251;
    case 0x05: case 0x15: case 0x0E: case 0x1B: case 0x24: case 0x18: case 0x1C:
        return 1250;
    case 0x1A: // Croatian and Bosnian Latin, Serbian Cyrillic
        return (lang == 0x0C1A || lang == 0x201A || lang == 0x1C1A) ? 1251 : 1250;
    case 0x09: case 0x07: case 0x0C: case 0x0A: case 0x10: case 0x13: case 0x14: case 0x16: case 0x1D:
    case 0x06: case 0x0B: case 0x0F: case 0x03: case 0x2D: case 0x36: case 0x38: case 0x3E: case 0x41:
    case 0x56:
        return 1252;
    default:
        return GetACP();
    }
}

namespace {

// Gives an id from which LCIDToCodePage can pick a page, so the territory matters only for
// Chinese. 0 means the language is not listed, and KeyboardCodePage then falls back to the ANSI
// page.
uint32_t lcidOfLocale(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Russian: return 0x0419;
    case QLocale::Ukrainian: return 0x0422;
    case QLocale::Belarusian: return 0x0423;
    case QLocale::Bulgarian: return 0x0402;
    case QLocale::Czech: return 0x0405;
    case QLocale::Polish: return 0x0415;
    case QLocale::Hungarian: return 0x040E;
    case QLocale::Slovak: return 0x041B;
    case QLocale::Slovenian: return 0x0424;
    case QLocale::Romanian: return 0x0418;
    case QLocale::Croatian: return 0x041A;
    case QLocale::Greek: return 0x0408;
    case QLocale::Turkish: return 0x041F;
    case QLocale::Hebrew: return 0x040D;
    case QLocale::Arabic: return 0x0401;
    case QLocale::Estonian: return 0x0425;
    case QLocale::Latvian: return 0x0426;
    case QLocale::Lithuanian: return 0x0427;
    case QLocale::Vietnamese: return 0x042A;
    case QLocale::Thai: return 0x041E;
    case QLocale::Japanese: return 0x0411;
    case QLocale::Korean: return 0x0412;
    case QLocale::Chinese:
        return locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ? 0x0404 : 0x0804;
    case QLocale::German: return 0x0407;
    case QLocale::French: return 0x040C;
    case QLocale::Spanish: return 0x0C0A;
    case QLocale::Italian: return 0x0410;
    case QLocale::English: return 0x0409;
    default: return 0;
    }
}

} // namespace

uint32_t KeyboardCodePage()
{
    // An input method needs a GUI application. The cast gives null for a console application and
    // when no application object exists yet.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::inputMethod()) {
        const uint32_t lcid = lcidOfLocale(QGuiApplication::inputMethod()->locale());
        if (lcid)
            return LCIDToCodePage(lcid);
    }
    return GetACP();
}

// Codes up to 255 are taken as bytes in the keyboard's page: 0xE0 under 1251 becomes U+0430.
// Larger values are Unicode already and pass through.
WideChar KeyUnicode(WideChar c)
{
    if (c > 255)
        return c;
    const WideString w = StringToWideStringEx(AnsiString(1, static_cast<char>(c)), KeyboardCodePage());
    // A byte that does not give exactly one unit leaves the code unchanged.
    return w.size() == 1 ? w[0] : c;
}

// Swaps in place up to the first zero unit, so the text must be terminated. 0x4100 becomes 0x0041,
// and a second call restores the text.
void StrSwapByteOrder(WideChar *p)
{
    if (!p)
        return;
    for (; *p; ++p)
        *p = static_cast<WideChar>((*p >> 8) | (*p << 8));
}

// ---------------------------------------------------------------------------------------------
// Command line

namespace {

// The system separates the arguments with zero bytes, hence the delimiter. If the file cannot be
// opened, the list is empty.
std::vector<WideString> commandLine()
{
    std::vector<WideString> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    bool first = true;
    while (std::getline(in, arg, '\0')) {
        // An empty first entry is kept so that the program name stays at index 0. Later empty ones
        // are left out, which moves the following parameters down by one.
        if (arg.empty() && !first)
            continue; // an empty parameter carries nothing; it is passed over
        args.push_back(UTF8Decode(arg));
        first = false;
    }
    return args;
}

} // namespace

int WideParamCount()
{
    const auto args = commandLine();
    // The program name is not counted, and an unreadable command line counts as no parameters.
    return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}

WideString WideParamStr(int index)
{
    // Index 0 gives the module's file name, not the name typed on the command line.
    if (index == 0)
        return WideGetModuleFileName(nullptr);
    const auto args = commandLine();
    // A negative index is tested before the cast, which would turn it into a huge number. Outside
    // the range the result is empty.
    if (index < 0 || static_cast<size_t>(index) >= args.size())
        return {};
    return args[size_t(index)];
}

// ---------------------------------------------------------------------------------------------
// Resource strings

WideString WideLoadResString(const TResStringRec *rec)
{
    WideString value;
    // The hook is asked first, even for a null record; if it returns false, the normal lookup goes
    // on.
    if (WideCustomLoadResString && WideCustomLoadResString(rec, value))
        return value;
    if (!rec)
        return {};
    // Values below 0x10000 are resource numbers; larger ones are addresses of a zero-terminated
    // text.
    if (rec->Identifier < 0x10000) {
        WideChar buffer[4097];
        const int n = Uc_LoadStringW(rec->Module, static_cast<uint32_t>(rec->Identifier), buffer, 4097);
        // A count of 0 or less gives an empty string.
        return WideString(buffer, static_cast<size_t>(n > 0 ? n : 0));
    }
    const char *text = reinterpret_cast<const char *>(rec->Identifier);
    const size_t length = std::strlen(text);
    // A leading byte order mark marks the text as UTF-8 and is not part of the result. Other text
    // is read in the default code page.
    if (length > 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        return UTF8Decode(UTF8String(text + 3, length - 3));
    return AnsiToWide(AnsiString(text, length));
}

// updates is a set with one bit per option. The result holds only the options applied here, so a
// caller can see which requests had no effect.
TUcSystemUpdateSet InstallUcSystemUpdates(TUcSystemUpdateSet updates)
{
    TUcSystemUpdateSet applied = 0;
    if (updates & (1u << tsFixImplicitCodePage)) {
        // Undoes any other page assigned to the variable, so implicit conversions follow the ANSI
        // setting again.
        DefaultSystemCodePage = CP_ACP;
        applied |= 1u << tsFixImplicitCodePage;
    }
    return applied;
}
