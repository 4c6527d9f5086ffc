// Wide string routines, null-terminated wide text and the format language.
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const bool Win32PlatformIsUnicode = true;
const bool Win32PlatformIsXP = true;

namespace {

// Widens char by char without decoding, so it suits only ASCII, such as the number texts built
// below.
WideString ascii(const std::string &s) { return WideString(s.begin(), s.end()); }

// Each unit outside ASCII becomes "?", so a number containing one fails to parse instead of being
// misread.
std::string narrowAscii(const WideString &s)
{
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Being noreturn, it lets callers go on without a dummy value, as the float branch of WideFormat
// does with v.
[[noreturn]] void formatError(const WideString &format)
{
    throw EConvertError("Format '" + UTF8Encode(format) + "' invalid or incompatible with argument");
}

// Puts a comma wherever the count of integer digits still to come is a multiple of three.
// "-1234567.50" is split into "-", "1234567" and ".50" and gives "-1,234,567.50".
WideString groupThousands(const std::string &digits)
{
    // digits: optional "-", integer part, optional fraction starting with ".".
    std::string sign, intPart, frac;
    size_t i = 0;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        i = 1;
    }
    const size_t dot = digits.find('.', i);
    intPart = digits.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
    if (dot != std::string::npos)
        frac = digits.substr(dot);
    std::string grouped;
    for (size_t k = 0; k < intPart.size(); ++k) {
        // The test on k prevents a leading comma when the digit count is itself a multiple of
        // three, as in "123456".
        if (k && (intPart.size() - k) % 3 == 0)
            grouped += ',';
        grouped += intPart[k];
    }
    return ascii(sign + grouped + frac);
}

// The precision counts all significant digits, hence prec - 1 after the point. 1234.5 with
// precision 3 prints as "1.23E+03" and leaves as "1.23E+003".
std::string scientific(double v, int prec)
{
    if (prec < 1)
        prec = 1;
    if (prec > 18)
        prec = 18;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", prec - 1, v);
    // The class library writes the exponent with a sign and at least three digits.
    std::string s = buf;
    const auto e = s.find('E');
    // Infinity and NaN print without an "E" and pass through unchanged.
    if (e != std::string::npos) {
        const char sign = s[e + 1];
        std::string exp = s.substr(e + 2);
        while (exp.size() < 3)
            exp = "0" + exp;
        s = s.substr(0, e + 1) + sign + exp;
    }
    return s;
}

std::string general(double v, int prec)
{
    // A precision out of range falls back to 15 here, whereas scientific() clamps it to the
    // nearest limit.
    if (prec < 1 || prec > 18)
        prec = 15;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", prec, v);
    std::string s = buf;
    const auto e = s.find('E');
    if (e != std::string::npos) {
        // "1E+20" -> "1E20", "1E-05" -> "1E-5"
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        const bool neg = exp[0] == '-';
        exp = exp.substr(1);
        while (exp.size() > 1 && exp[0] == '0')
            exp.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    return s;
}

} // namespace

// Copies plain text and expands each item of the form %[index:][-][width][.precision]type, with
// "%%" for a percent sign. argIndex runs through the arguments, and an explicit index moves it for
// the items that follow too: "%1:s %s" with a, b, c gives "b c". Errors in the format or a
// mismatched argument throw through formatError.
WideString WideFormat(const WideString &format, const std::vector<TWideFormatArg> &args)
{
    WideString out;
    size_t argIndex = 0;
    const size_t n = format.size();
    size_t i = 0;
    // Reads digits or a "*" at pos and tells whether either was there. For "*" it leaves value
    // alone; the caller then fetches the number with intArg.
    auto readNumber = [&](size_t &pos, bool &star, int64_t &value) -> bool {
        star = false;
        if (pos < n && format[pos] == u'*') {
            star = true;
            ++pos;
            return true;
        }
        const size_t start = pos;
        value = 0;
        while (pos < n && format[pos] >= u'0' && format[pos] <= u'9') {
            value = value * 10 + (format[pos] - u'0');
            // Checked after each digit, so a long run of digits throws before the 64-bit value can
            // overflow.
            if (value > 0x7FFFFFFF)
                formatError(format);
            ++pos;
        }
        return pos > start;
    };
    // Takes the next argument for a "*" and steps past it: "%*d" with 5 and 42 uses 5 as the width
    // and prints 42.
    auto intArg = [&]() -> int64_t {
        if (argIndex >= args.size() || args[argIndex].kind != TWideFormatArg::Int)
            formatError(format);
        return args[argIndex++].i;
    };
    while (i < n) {
        const WideChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            formatError(format);
        if (format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        bool star = false;
        int64_t number = 0;
        // This number may be an index or a width; only the ":" after it decides which.
        bool haveNumber = readNumber(i, star, number);
        if (i < n && format[i] == u':') {
            if (!haveNumber)
                formatError(format);
            // A negative index from "*" turns into a huge unsigned value, which the range checks
            // on argIndex then refuse.
            argIndex = static_cast<size_t>(star ? intArg() : number);
            ++i;
            // Cleared so that a "-" and a width can still be read after the index.
            haveNumber = false;
        }
        bool left = false;
        // The "-" has to come before the width; in "%5-d" it is taken as the type and throws.
        if (!haveNumber && i < n && format[i] == u'-') {
            left = true;
            ++i;
        }
        // -1 stands for "not given". A negative value from "*" acts the same way: no padding, and
        // the type's default precision.
        int64_t width = -1, prec = -1;
        if (!haveNumber)
            haveNumber = readNumber(i, star, number);
        if (haveNumber)
            width = star ? intArg() : number;
        if (i < n && format[i] == u'.') {
            ++i;
            if (!readNumber(i, star, number))
                formatError(format);
            prec = star ? intArg() : number;
        }
        if (i >= n)
            formatError(format);
        // Type letters work in either case, so "%X" and "%x" both print upper-case digits.
        const WideChar type = static_cast<WideChar>(QChar(format[i]).toLower().unicode());
        ++i;
        if (argIndex >= args.size())
            formatError(format);
        const TWideFormatArg &arg = args[argIndex++];
        WideString piece;
        switch (type) {
        case u'd':
        case u'u': {
            if (arg.kind != TWideFormatArg::Int)
                formatError(format);
            int64_t v = arg.i;
            // Keeps the low 32 bits of a negative value, so -1 prints as 4294967295.
            if (type == u'u' && v < 0)
                v = static_cast<int64_t>(static_cast<uint32_t>(v));
            // Adding 1 before negating avoids overflow for the smallest 64-bit value; for -5 it
            // computes 4 + 1.
            std::string digits = std::to_string(v < 0 ? -(v + 1) + 1ULL : uint64_t(v));
            // Precision is a minimum count of digits without the sign: "%.3d" of -7 gives "-007".
            while (prec > 0 && static_cast<int64_t>(digits.size()) < prec)
                digits = "0" + digits;
            piece = ascii((v < 0 ? "-" : "") + digits);
            break;
        }
        case u'x': {
            if (arg.kind != TWideFormatArg::Int)
                formatError(format);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%llX",
                          static_cast<unsigned long long>(arg.i < 0 && arg.i >= INT32_MIN ? uint32_t(arg.i)
                                                                                          : uint64_t(arg.i)));
            std::string digits = buf;
            while (prec > 0 && static_cast<int64_t>(digits.size()) < prec)
                digits = "0" + digits;
            piece = ascii(digits);
            break;
        }
        case u'e': case u'f': case u'g': case u'n': case u'm': {
            double v;
            // An integer argument is not converted here; the floating types accept only a Float.
            if (arg.kind == TWideFormatArg::Float)
                v = arg.d;
            else
                formatError(format);
            // The largest double has 309 integer digits; with sign, point, 18 decimals and
            // terminator that is 330, so the cap of 18 below keeps the text within this buffer.
            char buf[400];
            if (type == u'e') {
                piece = ascii(scientific(v, prec < 0 ? 15 : int(prec)));
            } else if (type == u'g') {
                piece = ascii(general(v, prec < 0 ? 15 : int(prec)));
            } else if (type == u'f') {
                std::snprintf(buf, sizeof buf, "%.*f", int(prec < 0 ? 2 : std::min<int64_t>(prec, 18)), v);
                piece = ascii(buf);
            } else {
                std::snprintf(buf, sizeof buf, "%.*f", int(prec < 0 ? 2 : std::min<int64_t>(prec, 18)), v);
                piece = groupThousands(buf);
                // Money is the "n" form with the "$" set after the sign: -1234.5 gives
                // "-$1,234.50".
                if (type == u'm') {
                    if (!piece.empty() && piece[0] == u'-')
                        piece = u"-$" + piece.substr(1);
                    else
                        piece = u"$" + piece;
                }
            }
            break;
        }
        case u'p': {
            if (arg.kind != TWideFormatArg::Pointer)
                formatError(format);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(arg.p)));
            piece = ascii(buf);
            break;
        }
        case u's': {
            if (arg.kind != TWideFormatArg::Text)
                formatError(format);
            piece = arg.s;
            // For text the precision is a maximum length: "%.3s" cuts "abcdef" to "abc".
            if (prec >= 0 && static_cast<int64_t>(piece.size()) > prec)
                piece.resize(static_cast<size_t>(prec));
            break;
        }
        default:
            formatError(format);
        }
        // The width is a minimum; longer pieces are never cut.
        if (width > static_cast<int64_t>(piece.size())) {
            const WideString pad(static_cast<size_t>(width) - piece.size(), u' ');
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}

// CompareString answers 1, 2 or 3 for less, equal and greater; subtracting 2 gives the usual -1, 0
// and 1.
int WideCompareStr(const WideString &a, const WideString &b)
{
    return Uc_CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), int(a.size()), b.c_str(), int(b.size())) - 2;
}

int WideCompareText(const WideString &a, const WideString &b)
{
    return Uc_CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), int(a.size()), b.c_str(),
                             int(b.size())) - 2;
}

bool WideSameStr(const WideString &a, const WideString &b) { return WideCompareStr(a, b) == 0; }
bool WideSameText(const WideString &a, const WideString &b) { return WideCompareText(a, b) == 0; }

// Converts in place within a copy, so the length stays the same. WideStringReplace and WideTextPos
// need this, as they apply positions found in the converted text to the original.
WideString Uc_WideUpperCase(const WideString &s)
{
    WideString r = s;
    Uc_CharUpperBuffW(r.data(), static_cast<uint32_t>(r.size()));
    return r;
}

WideString Uc_WideLowerCase(const WideString &s)
{
    WideString r = s;
    Uc_CharLowerBuffW(r.data(), static_cast<uint32_t>(r.size()));
    return r;
}

// The 0 for an empty text is what WideStringReplace treats as a boundary at the start.
WideChar WideLastChar(const WideString &s) { return s.empty() ? 0 : s.back(); }

// Searches in searchText, upper-cased if case is ignored, but copies from rest, which keeps the
// original case. Both must be shortened by the same amount to stay aligned. "aXbx" with "x"
// replaced by "-" everywhere, ignoring case, gives "a-b-".
WideString WideStringReplace(const WideString &s, const WideString &oldPattern, const WideString &newPattern,
                             uint32_t flags, bool wholeWord)
{
    if (s.empty())
        return {};
    const bool ignoreCase = flags & rfIgnoreCase;
    WideString searchText = ignoreCase ? Uc_WideUpperCase(s) : s;
    const WideString pattern = ignoreCase ? Uc_WideUpperCase(oldPattern) : oldPattern;
    WideString rest = s, result;
    auto boundary = [](WideChar c) { return c == 0 || IsWideCharSpace(c) || IsWideCharPunct(c); };
    while (!searchText.empty()) {
        // An empty pattern counts as not found; find would otherwise match at 0 forever without
        // consuming anything.
        const size_t at = pattern.empty() ? WideString::npos : searchText.find(pattern);
        if (at == WideString::npos) {
            result += rest;
            break;
        }
        const size_t end = at + pattern.size();
        if (wholeWord) {
            // At position 0 the preceding text has already moved to result, so its last character
            // is looked at instead.
            const WideChar before = at == 0 ? WideLastChar(result) : rest[at - 1];
            const WideChar after = end < rest.size() ? rest[end] : 0;
            if (!boundary(before) || !boundary(after)) {
                // A match that is not a whole word is copied unchanged and the search resumes
                // behind it.
                result += rest.substr(0, end);
                rest.erase(0, end);
                searchText.erase(0, end);
                if (searchText.empty())
                    result += rest;
                continue;
            }
        }
        // The new text goes straight to result and is not searched again, so replacing "a" with
        // "aa" ends.
        result += rest.substr(0, at) + newPattern;
        rest.erase(0, end);
        if (!(flags & rfReplaceAll)) {
            result += rest;
            break;
        }
        searchText.erase(0, end);
        if (searchText.empty())
            result += rest;
    }
    return result;
}

namespace {

// Walks the text once: a break (CR LF, CR, LF or U+2028) calls onBreak, any other unit onChar.
template <typename OnChar, typename OnBreak>
void forEachLineBreak(const WideString &s, OnChar onChar, OnBreak onBreak)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const WideChar c = s[i];
        if (c == u'\r') {
            // CR LF is consumed as a pair; otherwise it would be reported as two breaks.
            if (i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            onBreak();
        } else if (c == u'\n' || c == 0x2028) {
            onBreak();
        } else {
            onChar(c);
        }
    }
}

} // namespace

// Uses the same walk as UcAdjustLineBreaks, so the two agree on what a break is. "a\nb\r\nc" has
// three characters and two breaks, giving 7 for CRLF and 5 for LF.
int UcAdjustLineBreaksLength(const WideString &s, TUcTextLineBreakStyle style)
{
    const int breakLength = style == tlbsCRLF ? 2 : 1;
    int length = 0;
    forEachLineBreak(s, [&](WideChar) { ++length; }, [&] { length += breakLength; });
    return length;
}

WideString UcAdjustLineBreaks(const WideString &s, TUcTextLineBreakStyle style)
{
    const WideString lineBreak = style == tlbsLF ? u"\n" : style == tlbsCR ? u"\r" : u"\r\n";
    WideString out;
    out.reserve(s.size());
    forEachLineBreak(s, [&](WideChar c) { out += c; }, [&] { out += lineBreak; });
    return out;
}

// Quotes inside the text are doubled, which WideExtractQuotedStr undoes.
WideString WideQuotedStr(const WideString &s, WideChar quote)
{
    WideString out(1, quote);
    for (WideChar c : s) {
        out += c;
        if (c == quote)
            out += c;
    }
    out += quote;
    return out;
}

// An unterminated quoted text keeps all its characters (the pointer then ends at the terminator).
WideString WideExtractQuotedStr(const WideChar *&p, WideChar quote)
{
    // Without an opening quote the result is empty and p does not move.
    if (!p || *p != quote)
        return {};
    const WideChar *q = p + 1;
    WideString out;
    while (*q) {
        if (*q == quote) {
            if (q[1] == quote) {
                out += quote;
                q += 2;
                continue;
            }
            ++q;
            // p is left just behind the closing quote, so the caller can go on parsing from there.
            p = q;
            return out;
        }
        out += *q++;
    }
    p = q;
    return out;
}

WideString WideDequotedStr(const WideString &s, WideChar quote)
{
    const WideChar *p = s.c_str();
    const WideString r = WideExtractQuotedStr(p, quote);
    // An empty result can mean "not quoted" or an empty pair of quotes; in both cases the input
    // comes back unchanged.
    return r.empty() ? s : r;
}

// Positions are 1-based: lineStart begins the output line in progress and breakPos is the last
// unit it may end on. "aaa bbb ccc" with a space as break character and maxColumn 5 becomes "aaa
// ", "bbb " and "ccc", each break character staying at the end of its line. Nothing is broken
// inside quotes.
WideString WideWrapText(const WideString &line, const WideString &breakText, const WideString &breakChars,
                        int maxColumn)
{
    auto isBreakChar = [&](WideChar c) { return c <= 255 && breakChars.find(c) != WideString::npos; };
    auto isQuote = [](WideChar c) { return c == u'"' || c == u'\''; };
    WideString result;
    const int lineLength = static_cast<int>(line.size());
    int col = 1, pos = 1, lineStart = 1, breakPos = 0;
    WideChar quote = 0;
    bool existingBreak = false;
    const int breakLen = static_cast<int>(breakText.size());
    while (pos <= lineLength) {
        WideChar cur = line[size_t(pos - 1)];
        if (breakLen > 0 && cur == breakText[0] && quote == 0) {
            // Only a break text that stands whole in the line counts as an existing break.
            if (pos - 1 + breakLen <= lineLength
                && WideSameText(line.substr(size_t(pos - 1), size_t(breakLen)), breakText)) {
                existingBreak = true;
                // Moves to the last unit of the break, so that the ++pos below steps past it.
                pos += breakLen - 1;
                breakPos = pos;
            }
        } else if (isBreakChar(cur) && quote == 0) {
            breakPos = pos;
        } else if (isQuote(cur)) {
            // Only the same kind of quote closes a quoted part; the other kind inside it is plain
            // text.
            if (cur == quote)
                quote = 0;
            else if (quote == 0)
                quote = cur;
        }
        ++pos;
        ++col;
        if (quote == 0 && (existingBreak || (col > maxColumn && breakPos > lineStart))) {
            // The characters after breakPos already belong to the new line: with pos 6 and
            // breakPos 4 the column restarts at 2.
            col = pos - breakPos;
            result += line.substr(size_t(lineStart - 1), size_t(breakPos - lineStart + 1));
            if (!isQuote(cur)) {
                // These characters are passed over when looking for the next break, but they still
                // reach the output because lineStart is set from breakPos.
                while (pos <= lineLength) {
                    const WideChar c = line[size_t(pos - 1)];
                    if (isBreakChar(c)) {
                        ++pos;
                    } else if (c == u'\r' && pos < lineLength && line[size_t(pos)] == u'\n') {
                        pos += 2;
                    } else {
                        break;
                    }
                }
            }
            // An existing break was copied along with the line, so only a new one needs breakText,
            // and none is added at the end of the text.
            if (!existingBreak && pos <= lineLength)
                result += breakText;
            lineStart = breakPos + 1;
            existingBreak = false;
        }
    }
    if (lineStart <= lineLength)
        result += line.substr(size_t(lineStart - 1));
    return result;
}

WideString WideWrapText(const WideString &line, int maxColumn)
{
    return WideWrapText(line, u"\r\n", u"\t -", maxColumn);
}

// Returns a 1-based position, ignoring case; 0 means not found or an empty sub.
int WideTextPos(const WideString &sub, const WideString &s)
{
    if (sub.empty())
        return 0;
    const size_t at = Uc_WideUpperCase(s).find(Uc_WideUpperCase(sub));
    return at == WideString::npos ? 0 : static_cast<int>(at) + 1;
}

// The marker must open the text, hence the comparison with position 1.
bool IsRTF(const WideString &s) { return WideTextPos(u"{\\RTF", s) == 1 || WideTextPos(u"{URTF", s) == 1; }

WideString VarToWideStr(const QVariant &v) { return VarToWideStrDef(v, WideString()); }

WideString VarToWideStrDef(const QVariant &v, const WideString &def)
{
    if (!v.isValid() || v.isNull())
        return def;
    return QStringToWide(v.toString());
}

// qt_metacast accepts the class name or a declared interface id, of the object's class or any
// base.
bool Supports(QObject *object, const char *interfaceId)
{
    return object && interfaceId && object->qt_metacast(interfaceId) != nullptr;
}

bool IsWideCharMappableToAnsi(WideChar c) { return IsWideCharMappableToCodePage(c, DefaultSystemCodePage); }

// Converts to the code page and back; the text is mappable if nothing changed on the way.
bool IsWideStringMappableToAnsi(const WideString &s)
{
    return StringToWideStringEx(WideStringToStringEx(s, DefaultSystemCodePage), DefaultSystemCodePage) == s;
}

// Fifteen significant digits print 0.1 as "0.1" and 1e20 as "1E20"; values that need 16 or 17
// digits do not read back exactly.
WideString ENG_US_FloatToStr(double value) { return ascii(general(value, 15)); }

double ENG_US_StrToFloat(const WideString &s)
{
    const std::string text = narrowAscii(s);
    const char *begin = text.c_str();
    while (*begin == ' ')
        ++begin;
    // Parse with "." whatever the C locale says: strtod is locale-dependent, so read it by hand.
    QString q = QString::fromLatin1(begin).trimmed();
    bool ok = false;
    double v = q.toDouble(&ok); // QString::toDouble always uses the C locale's "."
    if (ok)
        return v;
    // A second chance with the user's own decimal separator, when that is not ".".
    const QLocale locale;
    // Tried only after "." has failed, so "1.5" means the same for every user, while "1,5" is
    // accepted where the comma is the decimal sign.
    if (locale.decimalPoint() != QStringLiteral(".")) {
        v = locale.toDouble(q, &ok);
        if (ok)
            return v;
    }
    throw EConvertError("'" + UTF8Encode(s) + "' is not a valid floating point value");
}

// ---- Null-terminated wide text ----------------------------------------------------------------

WideChar *StrEndW(const WideChar *p)
{
    while (*p)
        ++p;
    return const_cast<WideChar *>(p);
}

// Accepts null as an empty text, unlike StrEndW, which reads through p at once.
size_t StrLenW(const WideChar *p) { return p ? static_cast<size_t>(StrEndW(p) - p) : 0; }

// maxLen does not include the terminator, so dest needs room for maxLen + 1 units.
WideChar *StrLCopyW(WideChar *dest, const WideChar *source, size_t maxLen)
{
    size_t i = 0;
    for (; i < maxLen && source[i]; ++i)
        dest[i] = source[i];
    dest[i] = 0;
    return dest;
}

WideChar *StrCopyW(WideChar *dest, const WideChar *source) { return StrLCopyW(dest, source, SIZE_MAX); }

// Returns the terminator of the copy, so that further text can be appended without measuring
// again.
WideChar *StrECopyW(WideChar *dest, const WideChar *source)
{
    StrCopyW(dest, source);
    return dest + StrLenW(source);
}

WideChar *StrPLCopyW(WideChar *dest, const AnsiString &source, size_t maxLen)
{
    // The temporary wide text lives until the end of this statement, which is long enough for the
    // copy.
    return StrLCopyW(dest, AnsiToWide(source).c_str(), maxLen);
}

WideChar *StrPCopyW(WideChar *dest, const AnsiString &source) { return StrCopyW(dest, AnsiToWide(source).c_str()); }

int StrLCompW(const WideChar *a, const WideChar *b, size_t maxLen)
{
    // Each length stops at the terminator or at maxLen, whichever comes first.
    const int na = int(std::min(StrLenW(a), maxLen)), nb = int(std::min(StrLenW(b), maxLen));
    return Uc_CompareStringW(LOCALE_USER_DEFAULT, 0, a, na, b, nb) - 2;
}

// A length of -1 makes the comparison run up to the terminator.
int StrCompW(const WideChar *a, const WideChar *b) { return Uc_CompareStringW(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) - 2; }

int StrLICompW(const WideChar *a, const WideChar *b, size_t maxLen)
{
    const int na = int(std::min(StrLenW(a), maxLen)), nb = int(std::min(StrLenW(b), maxLen));
    return Uc_CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, na, b, nb) - 2;
}

int StrICompW(const WideChar *a, const WideChar *b)
{
    return Uc_CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) - 2;
}

WideChar *StrLowerW(WideChar *p)
{
    Uc_CharLowerBuffW(p, static_cast<uint32_t>(StrLenW(p)));
    return p;
}

WideChar *StrUpperW(WideChar *p)
{
    Uc_CharUpperBuffW(p, static_cast<uint32_t>(StrLenW(p)));
    return p;
}

WideChar *StrPosW(const WideChar *s, const WideChar *sub)
{
    if (!s || !sub || !*s || !*sub)
        return nullptr;
    // Compared only where at least the needle's length of text is left, so that no comparison
    // reads past the terminator.
    const size_t n = StrLenW(sub);
    for (size_t left = StrLenW(s); left >= n; --left, ++s)
        if (std::memcmp(s, sub, n * sizeof(WideChar)) == 0)
            return const_cast<WideChar *>(s);
    return nullptr;
}

WideChar *StrScanW(const WideChar *p, WideChar c)
{
    for (;; ++p) {
        // Testing c before the terminator lets a search for 0 return the end of the text.
        if (*p == c)
            return const_cast<WideChar *>(p);
        if (!*p)
            return nullptr;
    }
}

WideChar *StrRScanW(const WideChar *p, WideChar c)
{
    // The loop below stops before the terminator, so a search for 0 is answered here.
    if (c == 0)
        return StrEndW(p);
    const WideChar *found = nullptr;
    for (; *p; ++p)
        if (*p == c)
            found = p;
    return const_cast<WideChar *>(found);
}

// maxLen limits the whole of dest, not the part added: "abc" with maxLen 5 takes two more units. A
// dest already that long stays as it is.
WideChar *StrLCatW(WideChar *dest, const WideChar *source, size_t maxLen)
{
    const size_t have = StrLenW(dest);
    if (have < maxLen)
        StrLCopyW(dest + have, source, maxLen - have);
    return dest;
}

WideChar *StrCatW(WideChar *dest, const WideChar *source)
{
    StrCopyW(StrEndW(dest), source);
    return dest;
}

// Counts units, permits overlapping buffers and adds no terminator.
WideChar *StrMoveW(WideChar *dest, const WideChar *source, size_t count)
{
    std::memmove(dest, source, count * sizeof(WideChar));
    return dest;
}

WideString StrPasW(const WideChar *p) { return p ? WideString(p) : WideString(); }

// size counts units including the terminator, and the zeroed block starts as an empty text. The
// pointer returned lies 4 bytes into the block, so it must be released with StrDisposeW, not with
// free.
WideChar *StrAllocW(size_t size)
{
    const size_t bytes = size * sizeof(WideChar) + 4;
    auto *block = static_cast<uint8_t *>(std::calloc(1, bytes));
    if (!block)
        throw std::bad_alloc();
    // A 4-byte header in front of the text holds the block's size in bytes.
    const uint32_t stored = static_cast<uint32_t>(bytes);
    std::memcpy(block, &stored, 4);
    return reinterpret_cast<WideChar *>(block + 4);
}

// Valid only for pointers from StrAllocW or StrNewW, as it reads the header in front. Ten units
// are stored as 24 bytes, and (24 - 4) / 2 gives 10 again.
size_t StrBufSizeW(const WideChar *p)
{
    uint32_t stored;
    std::memcpy(&stored, reinterpret_cast<const uint8_t *>(p) - 4, 4);
    return (stored - 4) / sizeof(WideChar);
}

WideChar *StrNewW(const WideChar *p)
{
    if (!p)
        return nullptr;
    const size_t n = StrLenW(p);
    WideChar *r = StrAllocW(n + 1);
    // The extra unit copies the terminator too.
    std::memcpy(r, p, (n + 1) * sizeof(WideChar));
    return r;
}

void StrDisposeW(WideChar *p)
{
    if (p)
        std::free(reinterpret_cast<uint8_t *>(p) - 4);
}

// Expects texts that each end in a NUL, with an empty one closing the list. The extra unit keeps
// that closing NUL: "a", 0, "b", 0, 0 returns all five units.
WideString ExtractStringArrayStr(const WideChar *p)
{
    if (!p)
        return {};
    const WideChar *q = p;
    while (*q)
        q += StrLenW(q) + 1;
    return WideString(p, static_cast<size_t>(q - p) + 1);
}

// Returns the text up to the separator and moves p behind it, or to the terminator after the last
// item. With separator 0, p ends up behind the item's own NUL, so the list needs a second NUL at
// its end.
WideString ExtractStringFromStringArray(const WideChar *&p, WideChar separator)
{
    const WideChar *start = p;
    const WideChar *q = StrScanW(p, separator);
    if (q && separator != 0) {
        p = q + 1;
        return WideString(start, static_cast<size_t>(q - start));
    }
    if (q && separator == 0) {
        p = q + 1;
        return WideString(start, static_cast<size_t>(q - start));
    }
    p = StrEndW(start);
    return WideString(start);
}

TWideStringDynArray ExtractStringsFromStringArray(const WideChar *p, WideChar separator)
{
    TWideStringDynArray result;
    if (!p)
        return result;
    while (*p) {
        WideString item = ExtractStringFromStringArray(p, separator);
        // An empty item ends the list, so "a;;b" split at ";" yields only "a".
        if (item.empty())
            break;
        result.push_back(std::move(item));
    }
    return result;
}
