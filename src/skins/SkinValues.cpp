/*
 * Turns the text items of one skin key into numbers, bounds, colours, fonts and switches. The
 * readers fetch items by position through SkinItem and convert them with SkinInteger or parseHex,
 * so a missing item and a malformed number both end in the same ESkinValueError, thrown by fail.
 * Nothing is kept between calls, and a reader that throws returns no partly filled value.
 */
#include "skins/SkinValues.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void fail(const std::string &text) { throw ESkinValueError(text); }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses hexadecimal digits; false when empty, not hexadecimal, or beyond 32 bits.
bool parseHex(const std::string &digits, uint32_t &value)
{
    // Eight digits fill 32 bits exactly, so this length limit is the overflow check; leading zeros
    // count towards it.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint64_t v = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    value = static_cast<uint32_t>(v);
    return true;
}

} // namespace

// The reference points into the caller's vector and lives only as long as that does.
const std::string &SkinItem(const std::vector<std::string> &items, size_t k)
{
    if (k >= items.size())
        fail("List index out of bounds (" + std::to_string(k) + ")");
    return items[k];
}

int SkinInteger(const std::string &item)
{
    const std::string notNumber = "'" + item + "' is not a valid integer value";
    size_t p = 0;
    bool negative = false;
    if (p < item.size() && (item[p] == '+' || item[p] == '-'))
        negative = item[p++] == '-';
    // A lone "0" or "07" stays decimal; only "$", "0x" or "0X" switches to hexadecimal.
    if (p < item.size() && (item[p] == '$' || (item[p] == '0' && p + 1 < item.size() && (item[p + 1] == 'x' || item[p + 1] == 'X')))) {
        p += item[p] == '$' ? 1 : 2;
        uint32_t v = 0;
        if (!parseHex(item.substr(p), v))
            fail(notNumber);
        // Without a minus sign the 32 bits are reinterpreted as signed, so "$FFFFFFFF" gives -1.
        // With one, the unsigned value is negated in 64 bits: "-$80000000" is the smallest int,
        // and "-$80000001" fails the check below.
        const int64_t signedValue = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(static_cast<int32_t>(v));
        if (signedValue < std::numeric_limits<int32_t>::min())
            fail(notNumber);
        return static_cast<int>(signedValue);
    }
    if (p >= item.size())
        fail(notNumber);
    int64_t v = 0;
    for (; p < item.size(); ++p) {
        if (item[p] < '0' || item[p] > '9')
            fail(notNumber);
        v = v * 10 + (item[p] - '0');
        // Lets 2147483648 through, because it is valid after a minus sign; the range check after
        // negation refuses it when positive. Stopping here also keeps a long digit string from
        // overflowing v.
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            fail(notNumber);
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        fail(notNumber);
    return static_cast<int>(v);
}

SkinPosition ReadSkinPosition(const std::vector<std::string> &items)
{
    SkinPosition p;
    p.Left = SkinInteger(SkinItem(items, 0));
    p.Top = SkinInteger(SkinItem(items, 1));
    return p;
}

SkinBounds ReadSkinBounds(const std::vector<std::string> &items)
{
    SkinBounds b;
    b.Left = SkinInteger(SkinItem(items, 0));
    b.Top = SkinInteger(SkinItem(items, 1));
    b.Height = std::max(0, SkinInteger(SkinItem(items, 2)));
    b.Width = std::max(0, SkinInteger(SkinItem(items, 3)));
    return b;
}

SkinSwitchedBounds ReadSkinSwitchedBounds(const std::vector<std::string> &items)
{
    SkinSwitchedBounds s;
    s.Bounds = ReadSkinBounds(items);
    s.On = SkinItem(items, 4) == "on";
    return s;
}

uint32_t ReadSkinColour(const std::vector<std::string> &items)
{
    const std::string &text = SkinItem(items, 0);
    uint32_t parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const size_t at = static_cast<size_t>(i) * 2;
        // A short text leaves the remaining parts at 0, and a lone last digit counts as its own
        // value: "FF8" gives red 255, green 8, blue 0.
        if (at >= text.size())
            break;
        const std::string pair = text.substr(at, 2);
        if (!parseHex(pair, parts[i]))
            fail("'$" + pair + "' is not a valid integer value");
    }
    // Red lands in the low byte, so "FF8000" becomes 0x000080FF.
    return parts[0] | (parts[1] << 8) | (parts[2] << 16);
}

std::string ReadSkinTickerCode(const std::vector<std::string> &items)
{
    const std::string &text = SkinItem(items, 0);
    uint32_t value = 0;
    // The number is taken whole, without swapping bytes as ReadSkinColour does: "FF" gives "255%".
    if (!parseHex(text, value))
        fail("'$" + text + "' is not a valid integer value");
    return std::to_string(value) + "%";
}

SkinFontValue ReadSkinFont(const std::vector<std::string> &items, int formPPI, int screenPPI)
{
    SkinFontValue f;
    f.Name = SkinItem(items, 0);
    const int size = SkinInteger(SkinItem(items, 1));
    const std::string &style = SkinItem(items, 2);
    const std::string &file = SkinItem(items, 3);
    // An unknown screen resolution (0 or less) leaves the size unscaled.
    const float ratio = screenPPI > 0 ? static_cast<float>(formPPI) / static_cast<float>(screenPPI) : 1.0f;
    // Truncation goes towards zero: at 96 / 120, size 12 gives 9.6 and becomes 9, and -11 gives
    // -8.8 and becomes -8.
    const double scaled = std::trunc(static_cast<double>(size) * static_cast<double>(ratio));
    // Converting a double outside int's range is undefined, so such a size becomes 0 instead.
    f.Size = scaled > std::numeric_limits<int>::max() || scaled < std::numeric_limits<int>::min() ? 0 : static_cast<int>(scaled);
    f.Bold = style == "Bold";
    f.FontFile = file == "off" ? std::string() : file;
    return f;
}

SkinLogo ReadSkinLogo(const std::vector<std::string> &items)
{
    SkinLogo l;
    l.Bounds = ReadSkinBounds(items);
    l.UserLogo = SkinItem(items, 4) != "off";
    return l;
}
