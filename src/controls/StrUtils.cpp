/*
 * Cuts, pads, searches, matches and converts byte strings, keeping no state between calls. Case
 * changes and locale comparisons go through QString: fromAnsi decodes the bytes as code page 1252,
 * and toCodePage brings a changed text back to bytes. The word routines lean on one another:
 * WordPosition finds a start, ExtractWordPos runs from there to the next delimiter, and
 * ExtractWord and IsWordPresent build on that. Loops count from 0 while positions passed in and
 * out count from 1, hence the +1 and -1 where the two meet.
 */
#include "controls/StrUtils.h"

#include "base/SysUtils.h"
#include "controls/rtf/RtfCodePage.h"

#include <QString>

#include <cfenv>
#include <cmath>

namespace {

// The cast keeps bytes from 128 up from becoming negative, and so a wrong index, where char is
// signed.
bool in(const TCharSet &set, char c) { return set.test(uchar(c)); }

QString fromAnsi(const std::string &s) { return rtf::DecodeCodePage(QByteArray::fromStdString(s), 1252); }

std::string toCodePage(const QString &s, int codePage)
{
    std::string out;
    QByteArray bytes;
    // Works by UTF-16 unit and adds exactly one byte for each, '?' where no single-byte code is
    // found, so the result is as long as s.
    for (QChar c : s)
        out += rtf::EncodeCharInCodePage(c.unicode(), codePage, bytes) && bytes.size() == 1 ? bytes[0] : '?';
    return out;
}

std::string upper(const std::string &s) { return toCodePage(fromAnsi(s).toUpper(), 1252); }

} // namespace

TCharSet CharSetOf(const std::string &chars)
{
    TCharSet set;
    for (char c : chars)
        set.set(uchar(c));
    return set;
}

// The apostrophe is in the set, so "don't" counts as two words, "don" and "t".
TCharSet DefaultWordDelims() { return CharSetOf(std::string(" \t\r\n,.;:\"'()[]{}")); }

// Goes through Unicode, since the two code pages give many characters different codes.
std::string StrToOem(const std::string &s) { return toCodePage(fromAnsi(s), 437); }

std::string OemToAnsiStr(const std::string &s)
{
    return toCodePage(rtf::DecodeCodePage(QByteArray::fromStdString(s), 437), 1252);
}

bool IsEmptyStr(const std::string &s, const TCharSet &emptyChars)
{
    for (char c : s)
        if (!in(emptyChars, c))
            return false;
    return true;
}

std::string ReplaceStr(const std::string &s, const std::string &srch, const std::string &replace)
{
    // An empty srch would be found again and again without moving pos, and the loop would not end.
    if (srch.empty())
        return s;
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = s.find(srch, pos);
        if (hit == std::string::npos)
            break;
        out.append(s, pos, hit - pos).append(replace);
        // The search resumes after the match in s, so replaced text is not looked at again: "aaa"
        // with "aa" turned into "b" gives "ba".
        pos = hit + srch.size();
    }
    return out.append(s, pos, std::string::npos);
}

std::string DelSpace(const std::string &s) { return DelChars(s, ' '); }

std::string DelChars(const std::string &s, char c)
{
    std::string out;
    for (char x : s)
        if (x != c)
            out += x;
    return out;
}

std::string DelBSpace(const std::string &s)
{
    const size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
}

std::string DelESpace(const std::string &s)
{
    const size_t i = s.find_last_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(0, i + 1);
}

// Trims both ends, but blanks only; tabs and line breaks stay.
std::string DelRSpace(const std::string &s) { return DelBSpace(DelESpace(s)); }

std::string DelSpace1(const std::string &s)
{
    std::string out;
    // Looks back into s, not out, and keeps the first blank of each run.
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == ' ' && i > 0 && s[i - 1] == ' '))
            out += s[i];
    return out;
}

std::string Tab2Space(const std::string &s, int numb)
{
    // A numb of 0 or less makes the replacement empty, which removes the tabs.
    return ReplaceStr(s, "\t", MakeStr(' ', numb));
}

// The test has to come first, as a negative n would turn into a huge size_t.
std::string MakeStr(char c, int n) { return n <= 0 ? std::string() : std::string(size_t(n), c); }
std::string MS(char c, int n) { return MakeStr(c, n); }

int NPos(const std::string &c, const std::string &s, int n)
{
    if (n <= 0 || c.empty())
        return 0;
    size_t from = 0;
    for (int found = 0;;) {
        const size_t hit = s.find(c, from);
        if (hit == std::string::npos)
            return 0;
        if (++found == n)
            return int(hit) + 1;
        // Moving on by one character lets matches overlap: the second "aa" in "aaa" is at position
        // 2.
        from = hit + 1;
    }
}

std::string AddChar(char c, const std::string &s, int n)
{
    // The comparison also guards the unsigned subtraction, which would wrap for a string longer
    // than n.
    return int(s.size()) < n ? std::string(size_t(n) - s.size(), c) + s : s;
}

std::string AddCharR(char c, const std::string &s, int n)
{
    return int(s.size()) < n ? s + std::string(size_t(n) - s.size(), c) : s;
}

std::string LeftStr(const std::string &s, int n) { return AddCharR(' ', s, n); }
std::string RightStr(const std::string &s, int n) { return AddChar(' ', s, n); }

int CompStr(const std::string &s1, const std::string &s2)
{
    const int r = QString::localeAwareCompare(fromAnsi(s1), fromAnsi(s2));
    // Only the sign of Qt's result has a meaning, so it is reduced to -1, 0 or 1.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CompText(const std::string &s1, const std::string &s2)
{
    const int r = QString::localeAwareCompare(fromAnsi(s1).toLower(), fromAnsi(s2).toLower());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

std::string Copy2Symb(const std::string &s, char symb)
{
    const size_t i = s.find(symb);
    return i == std::string::npos ? s : s.substr(0, i);
}

std::string Copy2SymbDel(std::string &s, char symb)
{
    const std::string result = Copy2Symb(s, symb);
    // The result is as long as the part before symb, so substr starts at symb itself. When symb is
    // not found, s ends up empty.
    s = DelBSpace(s.substr(result.size()));
    return result;
}

std::string Copy2Space(const std::string &s) { return Copy2Symb(s, ' '); }
std::string Copy2SpaceDel(std::string &s) { return Copy2SymbDel(s, ' '); }

std::string AnsiProperCase(const std::string &s, const TCharSet &wordDelims)
{
    QString text = fromAnsi(s).toLower();
    bool wordStart = true;
    for (int i = 0; i < text.size(); ++i) {
        // Delimiters are tested in s but letters changed in text, so the shared index needs one
        // QChar for each byte.
        const bool delimiter = in(wordDelims, s[size_t(i)]);
        if (!delimiter && wordStart)
            text[i] = text[i].toUpper();
        wordStart = delimiter;
    }
    return toCodePage(text, 1252);
}

int WordCount(const std::string &s, const TCharSet &wordDelims)
{
    int count = 0;
    // A word starts at a non-delimiter that is first in the string or follows a delimiter, so runs
    // of delimiters add no words: "a, b" has 2 with blank and comma in the set.
    for (size_t i = 0; i < s.size(); ++i)
        if (!in(wordDelims, s[i]) && (i == 0 || in(wordDelims, s[i - 1])))
            ++count;
    return count;
}

int WordPosition(int n, const std::string &s, const TCharSet &wordDelims)
{
    int count = 0;
    // Uses the same start test as WordCount, so valid n run from 1 to that count; others fall
    // through to 0.
    for (size_t i = 0; i < s.size(); ++i)
        if (!in(wordDelims, s[i]) && (i == 0 || in(wordDelims, s[i - 1])))
            if (++count == n)
                return int(i) + 1;
    return 0;
}

std::string ExtractWord(int n, const std::string &s, const TCharSet &wordDelims)
{
    int pos;
    return ExtractWordPos(n, s, wordDelims, pos);
}

std::string ExtractWordPos(int n, const std::string &s, const TCharSet &wordDelims, int &pos)
{
    pos = WordPosition(n, s, wordDelims);
    if (pos == 0)
        return {};
    // In "one,two" word 2 has pos 5, so end starts at 4 and stops at 7, giving "two".
    size_t end = size_t(pos - 1);
    while (end < s.size() && !in(wordDelims, s[end]))
        ++end;
    return s.substr(size_t(pos - 1), end - size_t(pos - 1));
}

std::string ExtractDelimited(int n, const std::string &s, const TCharSet &delims)
{
    int field = 1;
    std::string current;
    for (char c : s) {
        if (in(delims, c)) {
            // Each delimiter closes a field, so empty ones count: in "a,,b" field 2 is empty and
            // field 3 is "b", while ExtractWord takes "b" as word 2.
            if (field == n)
                return current;
            ++field;
            current.clear();
        } else {
            current += c;
        }
    }
    // No delimiter closes the last field, so it is handed out here.
    return field == n ? current : std::string();
}

std::string ExtractSubstr(const std::string &s, int &pos, const TCharSet &delims)
{
    const size_t start = size_t(std::max(pos, 1) - 1);
    size_t i = start;
    while (i < s.size() && !in(delims, s[i]))
        ++i;
    const std::string result = start < s.size() ? s.substr(start, i - start) : std::string();
    // i + 2 is the 1-based position after the delimiter. Over "a,b" with a comma as delimiter, pos
    // goes from 1 to 3 and then to 4, one past the end.
    pos = int(i < s.size() ? i + 2 : i + 1);
    return result;
}

bool IsWordPresent(const std::string &w, const std::string &s, const TCharSet &wordDelims)
{
    const int count = WordCount(s, wordDelims);
    // ExtractWord scans from the start for each i, so the time grows with the number of words
    // times the length.
    for (int i = 1; i <= count; ++i)
        if (ExtractWord(i, s, wordDelims) == w)
            return true;
    return false;
}

std::string QuotedString(const std::string &s, char quote)
{
    // Inner quotes are doubled so that ExtractQuotedString can tell them from the closing one.
    return std::string(1, quote) + ReplaceStr(s, std::string(1, quote), std::string(2, quote)) + quote;
}

std::string ExtractQuotedString(const std::string &s, char quote)
{
    if (s.empty() || s[0] != quote)
        return s;
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == quote) {
            // Two quotes in a row stand for one. A single quote ends the text and what follows it
            // is dropped; without one, the text runs to the end of s.
            if (i + 1 < s.size() && s[i + 1] == quote) {
                out += quote;
                ++i;
            } else {
                break;
            }
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Numb2USA(const std::string &s)
{
    std::string out;
    const int n = int(s.size());
    for (int i = 0; i < n; ++i) {
        // Counts from the right: "1234567" has 6 characters left at the 2 and 3 at the 5, giving
        // "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += s[size_t(i)];
    }
    return out;
}

std::string CenterStr(const std::string &s, int len)
{
    if (int(s.size()) >= len)
        return s;
    // Each half is rounded down by itself and AddCharR fills up the rest: "abc" in 6 gets two
    // blanks before it and one after.
    std::string out = MakeStr(' ', len / 2 - int(s.size()) / 2) + s;
    return AddCharR(' ', out, len);
}

std::string Dec2Hex(int64_t n, int a)
{
    char buffer[32];
    // The cast shows a negative n as 64-bit two's complement, so -1 gives sixteen F digits.
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(n));
    return AddChar('0', buffer, a);
}

std::string D2H(int64_t n, int a) { return Dec2Hex(n, a); }

int64_t Hex2Dec(const std::string &s)
{
    std::string digits = s;
    if (!digits.empty() && digits[0] == '$')
        digits.erase(0, 1);
    // Sixteen digits fill the 64 bits; leading zeros count towards that limit too.
    if (digits.empty() || digits.size() > 16)
        return 0;
    int64_t value = 0;
    for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return 0;
        // The shift is done unsigned to avoid signed overflow. Sixteen digits can set the top bit,
        // so FFFFFFFFFFFFFFFF comes back as -1.
        value = int64_t(uint64_t(value) << 4 | uint64_t(d));
    }
    return value;
}

int64_t H2D(const std::string &s) { return Hex2Dec(s); }

std::string Dec2Numb(int64_t n, int a, int b)
{
    if (b < 2 || b > 36)
        return {};
    // The loop below writes no digit for 0.
    if (n == 0)
        return AddChar('0', "0", a);
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    // Adding 1 before negating keeps the smallest int64_t from overflowing; the 1 is put back as
    // unsigned. The sign is not written: -255 in base 16 gives "FF".
    uint64_t v = n < 0 ? uint64_t(-(n + 1)) + 1 : uint64_t(n);
    while (v > 0) {
        out.insert(out.begin(), digits[v % uint64_t(b)]);
        v /= uint64_t(b);
    }
    return AddChar('0', out, a);
}

int64_t Numb2Dec(const std::string &s, int b)
{
    const std::string u = upper(s);
    uint64_t value = 0;
    for (char c : u) {
        const int code = uchar(c);
        // '0' is 48 and 'A' is 65, which makes A worth 10. "1F" in base 16 gives 1 * 16 + 15 = 31.
        value = value * uint64_t(b) + uint64_t(int64_t(code <= 64 ? code - 48 : code - 55));
    }
    return int64_t(value);
}

int RomanToInt(const std::string &s)
{
    auto worth = [](char c) {
        switch (c) {
        case 'C': case 'c': return 100;
        case 'D': case 'd': return 500;
        case 'I': case 'i': return 1;
        case 'L': case 'l': return 50;
        case 'M': case 'm': return 1000;
        case 'V': case 'v': return 5;
        case 'X': case 'x': return 10;
        default: return 0;
        }
    };
    size_t i = 0;
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        i = 1;
    }
    int total = 0;
    while (i < s.size()) {
        const int v = worth(s[i]);
        if (v == 0)
            return 0;
        const int next = i + 1 < s.size() ? worth(s[i + 1]) : 0;
        if (i + 1 < s.size() && next == 0)
            return 0;
        if (next > v) {
            total += next - v;
            i += 2;
        } else {
            total += v;
            ++i;
        }
    }
    return negative ? -total : total;
}

std::string IntToRoman(int n)
{
    if (n <= 0)
        return {};
    std::string out(size_t(n / 1000), 'M');
    n %= 1000;
    // Indexed by place, hundreds first, with the signs for one, five and ten of that place: 994
    // gives "CM", "XC" and "IV".
    const char *const ones = "CXI", *const fives = "DLV", *const tens = "MCX";
    for (int place = 0, divisor = 100; place < 3; ++place, divisor /= 10) {
        const int d = n / divisor;
        n %= divisor;
        if (d == 9) { out += ones[place]; out += tens[place]; }
        else if (d == 4) { out += ones[place]; out += fives[place]; }
        else {
            if (d >= 5) out += fives[place];
            out += std::string(size_t(d % 5), ones[place]);
        }
    }
    return out;
}

std::string IntToBin(int64_t value, int digits, int spaces)
{
    digits = std::clamp(digits, 0, 32);
    // The loop divides by spaces, so it must not be 0.
    spaces = std::max(spaces, 1);
    std::string out;
    for (int remaining = digits; remaining >= 1; --remaining) {
        // Groups are counted from the right and the blank goes in front of each full one, even the
        // first: 5 with 8 digits in groups of 4 gives " 0000 0101".
        if (remaining % spaces == 0)
            out += ' ';
        out += (uint64_t(value) >> (remaining - 1)) & 1 ? '1' : '0';
    }
    return out;
}

int FindPart(const std::string &helpWilds, const std::string &inputStr)
{
    if (helpWilds.find('?') == std::string::npos) {
        const size_t i = inputStr.find(helpWilds);
        return i == std::string::npos ? 0 : int(i) + 1;
    }
    if (helpWilds.size() > inputStr.size())
        return 0;
    // Tries each start from the left, so the first match wins; a '?' accepts any one character.
    for (size_t i = 0; i + helpWilds.size() <= inputStr.size(); ++i) {
        bool match = true;
        for (size_t j = 0; j < helpWilds.size() && match; ++j)
            match = helpWilds[j] == '?' || helpWilds[j] == inputStr[i + j];
        if (match)
            return int(i) + 1;
    }
    return 0;
}

bool IsWild(std::string inputStr, std::string wilds, bool ignoreCase)
{
    // Comes before the test for empty strings below, so two empty strings match.
    if (inputStr == wilds)
        return true;
    // Runs of stars mean the same as one, and dropping one per pass shortens them to that.
    for (size_t p; (p = wilds.find("**")) != std::string::npos;)
        wilds.erase(p, 1);
    if (wilds == "*")
        return true;
    if (ignoreCase) {
        inputStr = upper(inputStr);
        wilds = upper(wilds);
    }
    if (wilds.empty() || inputStr.empty())
        return false;
    // Plain characters and '?' are compared here only up to the first star; after that, whole
    // segments between stars are placed. Taking the leftmost fit of each leaves the most input for
    // the rest, so no backtracking is needed.
    size_t i = 0, w = 0;
    while (i < inputStr.size() && w < wilds.size()) {
        if (wilds[w] == '*') {
            ++w;
            const size_t next = wilds.find('*', w);
            const std::string segment = wilds.substr(w, next == std::string::npos ? std::string::npos : next - w);
            // The length test keeps the tail from using characters already matched: "aba" fails
            // against "ab*ba", as only one character is left for "ba".
            if (next == std::string::npos) {
                // The last segment must match the end of the input.
                if (segment.size() > inputStr.size() - i)
                    return false;
                const size_t base = inputStr.size() - segment.size();
                for (size_t k = 0; k < segment.size(); ++k)
                    if (segment[k] != '?' && segment[k] != inputStr[base + k])
                        return false;
                return true;
            }
            if (segment.empty()) {
                w = next;
                continue;
            }
            const int found = FindPart(segment, inputStr.substr(i));
            if (found == 0)
                return false;
            // found counts from 1 within the rest of the input, so this lands just after the
            // segment.
            i += size_t(found - 1) + segment.size();
            w = next;
        } else if (wilds[w] == '?' || wilds[w] == inputStr[i]) {
            ++i;
            ++w;
        } else {
            return false;
        }
    }
    // The pattern ran out first, as with "abcd" against "abc".
    if (i < inputStr.size())
        return false;
    if (w < wilds.size())
        return wilds.back() == '*';
    return true;
}

std::string XorString(const std::string &key, const std::string &src)
{
    if (key.empty())
        return src;
    std::string out = src;
    // The key repeats over the string, and a second pass with the same key restores the source.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ key[i % key.size()]);
    return out;
}

std::string XorEncode(const std::string &key, const std::string &source)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < source.size(); ++i) {
        // The cast to uchar matters for the shift below: a negative value would give a wrong index
        // into hex.
        const uchar c = key.empty() ? uchar(source[i]) : uchar(source[i] ^ key[i % key.size()]);
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string XorDecode(const std::string &key, const std::string &source)
{
    std::string out;
    for (size_t i = 0; i + 1 < source.size(); i += 2) {
        // The digits are tested first because Hex2Dec gives 0 for bad text and accepts a leading
        // '$'. A bad pair counts as 32 before the key is applied, and an odd last character is
        // ignored.
        const int64_t v = source.substr(i, 2).find_first_not_of("0123456789abcdefABCDEF") == std::string::npos
            ? Hex2Dec(source.substr(i, 2)) : 32;
        const size_t index = i / 2;
        out += key.empty() ? char(v) : char(char(v) ^ key[index % key.size()]);
    }
    return out;
}

std::string GetCmdLineArg(const std::string &aSwitch, const TCharSet &switchChars,
                          const std::vector<std::string> &arguments)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        const bool qualifies = switchChars.none() || (a.size() > 1 && in(switchChars, a[0]));
        if (!qualifies)
            continue;
        // The first character is taken off before the names are compared without regard to case. A
        // match in the last place has no parameter after it and is passed over.
        if (upper(a.substr(1)) == upper(aSwitch) && i + 1 < arguments.size())
            return arguments[i + 1];
    }
    return {};
}

int64_t RoundHalfEven(long double x)
{
    // nearbyint follows the thread's current rounding mode, so that is set for the call and then
    // put back. 2.5 gives 2 and 3.5 gives 4.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyint(x);
    std::fesetround(saved);
    // The limits lie a little inside the int64_t range, so larger values and infinities are
    // replaced before the cast could overflow.
    if (r >= 9.2e18L)
        return INT64_MAX;
    if (r <= -9.2e18L)
        return INT64_MIN;
    return int64_t(r);
}
