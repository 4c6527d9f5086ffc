// The utility unit's bit, text, token, search and scrambler routines.
#include "xProcs.h"

#include <algorithm>
#include <cctype>

namespace {

std::string upper(const std::string &s)
{
    return strUpper(s);
}

// Characters of s from 1-based position p, n of them; empty for what lies outside.
std::string copy(const std::string &s, int64_t p, int64_t n)
{
    if (p < 1)
        p = 1;
    if (n <= 0 || p > int64_t(s.size()))
        return std::string();
    return s.substr(size_t(p - 1), size_t(n));
}

} // namespace

// Bit numbers wrap at 32 here and in the three routines below, which keeps the shift defined: 33
// means bit 1, and -1 means bit 31.
bool bitSet(uint32_t value, int bit)
{
    return (value >> (unsigned(bit) % 32)) & 1u;
}
uint32_t bitOn(uint32_t value, int bit)
{
    return value | (1u << (unsigned(bit) % 32));
}
uint32_t bitOff(uint32_t value, int bit)
{
    return value & ~(1u << (unsigned(bit) % 32));
}
uint32_t bitToggle(uint32_t value, int bit)
{
    return value ^ (1u << (unsigned(bit) % 32));
}

// Takes blanks off both ends only; tabs and inner blanks stay. strTrimA is the one that removes
// inner blanks too.
std::string strTrim(const std::string &s)
{
    return strTrimChR(strTrimChL(s, ' '), ' ');
}

std::string strTrimA(const std::string &s)
{
    return strTrimChA(s, ' ');
}

std::string strTrimChA(const std::string &s, char c)
{
    // Every C, over the whole length (the original's 16-bit position missed the rest of long texts).
    std::string out;
    out.reserve(s.size());
    for (char ch : s)
        if (ch != c)
            out += ch;
    return out;
}

std::string strTrimChL(const std::string &s, char c)
{
    const size_t at = s.find_first_not_of(c);
    return at == std::string::npos ? std::string() : s.substr(at);
}

std::string strTrimChR(const std::string &s, char c)
{
    const size_t at = s.find_last_not_of(c);
    return at == std::string::npos ? std::string() : s.substr(0, at + 1);
}

// n is the wanted total length, not the number of characters to add. A text already that long
// comes back uncut, and because the comparison is signed, a negative n also returns s before
// size_t(n) is computed.
std::string strPadChL(const std::string &s, char c, int n)
{
    return int64_t(s.size()) >= n ? s : std::string(size_t(n) - s.size(), c) + s;
}

std::string strPadChR(const std::string &s, char c, int n)
{
    return int64_t(s.size()) >= n ? s : s + std::string(size_t(n) - s.size(), c);
}

// Adds one character at a time, first behind and then in front, so an odd remainder ends up
// behind: "ab" padded with '*' to 5 becomes "ab*", "*ab*", "*ab**".
std::string strPadChC(const std::string &s, char c, int n)
{
    std::string out = s;
    bool behind = true;
    while (int64_t(out.size()) < n) {
        out = behind ? out + c : c + out;
        behind = !behind;
    }
    return out;
}

std::string strPadZeroL(const std::string &s, int n)
{
    return strPadChL(strTrim(s), '0', n);
}

std::string strPadL(const std::string &s, int n)
{
    return strPadChL(s, ' ', n);
}

std::string strPadR(const std::string &s, int n)
{
    return strPadChR(s, ' ', n);
}

std::string strPadC(const std::string &s, int n)
{
    return strPadChC(s, ' ', n);
}

std::string strSpace(int n)
{
    return strMake(' ', n);
}

std::string strMake(char c, int n)
{
    return n > 0 ? std::string(size_t(n), c) : std::string();
}

// Gives exactly n characters by padding before cutting: "abc" becomes "ab" for 2 and "abc" with
// two blanks for 5.
std::string strCut(const std::string &s, int n)
{
    if (n <= 0)
        return std::string();
    return strPadChR(s, ' ', n).substr(0, size_t(n));
}

std::string strLeft(const std::string &s, int n)
{
    return copy(s, 1, n);
}

// The size test keeps s.size() - n from wrapping below zero when the text is shorter than n.
std::string strRight(const std::string &s, int n)
{
    if (n <= 0)
        return std::string();
    return int64_t(s.size()) <= n ? s : s.substr(s.size() - size_t(n));
}

// An empty text gets a backslash too. strDelSlash takes off one backslash at most.
std::string strAddSlash(const std::string &s)
{
    return !s.empty() && s.back() == '\\' ? s : s + "\\";
}

std::string strDelSlash(const std::string &s)
{
    return !s.empty() && s.back() == '\\' ? s.substr(0, s.size() - 1) : s;
}

char strLastCh(const std::string &s)
{
    return s.empty() ? '\0' : s.back();
}

// The check is needed because pop_back on an empty string is undefined.
void strStripLast(std::string &s)
{
    if (!s.empty())
        s.pop_back();
}

// Raises the first character and each one behind a blank, '-' or '.', and leaves the others as
// they are: "anna-LENA" becomes "Anna-LENA".
std::string strCapitalize(const std::string &s)
{
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i)
        if (i == 0 || out[i - 1] == ' ' || out[i - 1] == '-' || out[i - 1] == '.')
            out[i] = strUpper(std::string(1, out[i]))[0];
    return out;
}

// Cuts the first token off s together with its separator: "a;b" returns "a" and leaves "b".
// Without a separator the whole text is the token and s ends empty, which is what stops the loops
// in the routines below.
std::string strToken(std::string &s, char sep)
{
    const size_t at = s.find(sep);
    std::string token;
    if (at == std::string::npos) {
        token = s;
        s.clear();
    } else {
        token = s.substr(0, at);
        s.erase(0, at + 1);
    }
    return token;
}

// Counts how often strToken can cut before nothing is left. Empty tokens in the middle count, but
// a closing separator adds none: "a;;b" gives 3 and "a;" gives 1.
int strTokenCount(const std::string &s, char sep)
{
    std::string rest = s;
    int count = 0;
    while (!rest.empty()) {
        strToken(rest, sep);
        ++count;
    }
    return count;
}

// n counts from 0. Past the last token rest is already empty, so the final strToken returns an
// empty text.
std::string strTokenAt(const std::string &s, char sep, int n)
{
    std::string rest = s;
    for (int i = 0; i < n && !rest.empty(); ++i)
        strToken(rest, sep);
    return n < 0 ? std::string() : strToken(rest, sep);
}

// Ends at the first empty token, unlike strTokenCount: "a;;b" gives a list with "a" alone.
std::vector<std::string> strTokenToStrings(const std::string &s, char sep)
{
    std::vector<std::string> list;
    std::string rest = s;
    while (!rest.empty()) {
        std::string token = strToken(rest, sep);
        if (token.empty())
            break;
        list.push_back(token);
    }
    return list;
}

// The separator goes in only once out holds something, so empty items at the head of the list
// leave no separator behind.
std::string strTokenFromStrings(char sep, const std::vector<std::string> &list)
{
    std::string out;
    for (const std::string &item : list) {
        if (!out.empty())
            out += sep;
        out += item;
    }
    return out;
}

// Compares the strUpper forms of both texts. strProfile matches section and key names with it.
bool strEqual(const std::string &a, const std::string &b)
{
    return upper(a) == upper(b);
}

// True when s2 begins with s1. A shorter s2 gives false, and an empty s1 gives true.
bool strComp(const std::string &s1, const std::string &s2)
{
    return s2.compare(0, s1.size(), s1) == 0;
}

bool strCompU(const std::string &s1, const std::string &s2)
{
    return strComp(upper(s1), upper(s2));
}

// The text looked for comes first, the text searched second. An empty s1 is found here, whereas
// strPos returns 0 for it.
bool strContains(const std::string &s1, const std::string &s2)
{
    return s2.find(s1) != std::string::npos;
}

bool strContainsU(const std::string &s1, const std::string &s2)
{
    return strContains(upper(s1), upper(s2));
}

// Positions count from 1 and 0 means not found. The result is counted from the start of s, not
// from start: "b" in "abcb" from 3 gives 4.
int strPos(const std::string &sub, const std::string &s, int start)
{
    if (start < 1)
        start = 1;
    if (sub.empty() || size_t(start) > s.size())
        return 0;
    const size_t at = s.find(sub, size_t(start - 1));
    return at == std::string::npos ? 0 : int(at + 1);
}

std::string strReplace(const std::string &s, char c, const std::string &r)
{
    std::string out;
    for (char ch : s)
        if (ch == c)
            out += r;
        else
            out += ch;
    return out;
}

// The search goes on behind the inserted text, so a dst that contains src is not replaced again
// and the loop ends: "a" to "aa" turns "aba" into "aabaa".
void strChange(std::string &s, const std::string &src, const std::string &dst)
{
    if (src.empty()) // an empty search text would match everywhere and never end
        return;
    size_t at = 0;
    while ((at = s.find(src, at)) != std::string::npos) {
        s.replace(at, src.size(), dst);
        at += dst.size();
    }
}

// Searches the upper-case copy but edits both texts. Positions found in up are used in out, so
// strUpper must keep the length, and every replacement must change both texts by the same amount.
// The zero bytes stand in for dst only to keep the two aligned.
std::string strChangeU(const std::string &s, const std::string &src, const std::string &dst)
{
    if (src.empty())
        return s;
    std::string out = s;
    std::string up = upper(s);
    const std::string key = upper(src);
    size_t at = 0;
    while ((at = up.find(key, at)) != std::string::npos) {
        out.replace(at, key.size(), dst);
        up.replace(at, key.size(), std::string(dst.size(), '\0'));
        at += dst.size();
    }
    return out;
}

// Works through s from the front: the text before each match and its replacement move to r, while
// w and s lose the same number of characters so that positions in w stay valid in s. Without
// srCase, w and k are upper-case copies.
void strSearchReplace(std::string &s, const std::string &search, const std::string &replace, int options)
{
    if (search.empty())
        return;
    static const std::string delimiters = " .,:;-#'+*?=)(/&%$\xA7!{[]}\\~<>|\"";
    std::string w = (options & srCase) ? s : upper(s);
    const std::string k = (options & srCase) ? search : upper(search);
    std::string r;
    size_t p = w.find(k);
    while (p != std::string::npos) {
        w.erase(0, p + k.size());
        r += s.substr(0, p);
        const std::string match = s.substr(p, k.size());
        s.erase(0, p + k.size());
        // With srWord a match is replaced only if the text ends or a delimiter follows; otherwise
        // the matched text goes back unchanged.
        if (options & srWord)
            r += (s.empty() || delimiters.find(s[0]) != std::string::npos) ? replace : match;
        else
            r += replace;
        // Without srAll only the first match is looked at, even if srWord left it unchanged.
        p = (options & srAll) ? w.find(k) : std::string::npos;
    }
    s = r + s;
}

int32_t strHash(const std::string &s, int32_t max)
{
    if (max <= 0)
        throw EConvertError("strHash needs a range above 0");
    int32_t h = 0;
    // Each step shifts the hash by three bits, mixes in the byte and reduces by max. "AB" with max
    // 100: 65 gives 65, then 66 xor 520 is 586, which gives 86.
    for (unsigned char c : s)
        h = int32_t((uint32_t(c) ^ (uint32_t(h) << 3))) % max;
    return h;
}

namespace {
// Mixes each byte with the high byte of a 16-bit running key. The next key is always made from the
// encrypted byte, which is the output when encrypting and the input when decrypting, so both
// directions go through the same keys. With key 256, 'A' (65) becomes 64, and decrypting 64 gives
// 65 again. Changing the constants makes texts scrambled earlier unreadable.
std::string scramble(const std::string &s, uint16_t key, bool encrypt)
{
    std::string out(s.size(), '\0');
    uint32_t k = key;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto in = static_cast<unsigned char>(s[i]);
        const auto o = static_cast<unsigned char>(in ^ (k >> 8));
        out[i] = char(o);
        const uint32_t c = encrypt ? o : in;
        k = ((k + c) * 29994u + 121u) & 0xFFFFu;
    }
    return out;
}
} // namespace

std::string strEncrypt(const std::string &s, uint16_t key)
{
    return scramble(s, key, true);
}

std::string strDecrypt(const std::string &s, uint16_t key)
{
    return scramble(s, key, false);
}

void strDebug(const std::string &) {}

// Gives the first character, a dash and three digits, with zeros filling what is missing: "Robert"
// becomes "R-163". An empty text gives "000" without letter or dash.
std::string strSoundex(const std::string &source)
{
    if (source.empty())
        return "000";
    const std::string s = upper(source);
    auto code = [](char c) -> char {
        switch (c) {
        case 'B': case 'F': case 'P': case 'V': return '1';
        case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return '2';
        case 'D': case 'T': return '3';
        case 'L': return '4';
        case 'M': case 'N': return '5';
        case 'R': return '6';
        default: return '0';
        }
    };
    std::string digits = "000";
    int produced = 0;
    char lastDigit = 0;
    for (size_t i = 1; i < s.size() && produced < 3; ++i) {
        const char c = code(s[i]);
        // Skips uncoded characters, doubled letters, a digit equal to the last one written, and a
        // second letter sharing the first one's code. An uncoded letter does not reset lastDigit,
        // so "Banana" gives "B-500".
        if (c == '0' || s[i] == s[i - 1] || c == lastDigit || (i == 1 && c == code(s[0])))
            continue;
        digits[size_t(produced++)] = c;
        lastDigit = c;
    }
    return std::string(1, s[0]) + "-" + digits;
}
