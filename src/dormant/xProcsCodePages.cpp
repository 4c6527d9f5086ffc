// The utility unit's case mapping and OEM/ANSI conversion, byte for byte in the Windows-1252 and
// OEM 850 code pages.
#include "xProcs.h"

#include "base/CodePages.h"

#include <array>

namespace {

char upper8(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
        return char(u - 32);
    if (u >= 0xE0 && u != 0xF7 && u != 0xFF)
        return char(u - 32); // accented letters
    switch (u) {
    case 0x9A: return char(0x8A); // s caron
    case 0x9C: return char(0x8C); // oe
    case 0x9E: return char(0x8E); // z caron
    case 0xFF: return char(0x9F); // y diaeresis
    default: return c;
    }
}

char lower8(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z')
        return char(u + 32);
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7)
        return char(u + 32);
    switch (u) {
    case 0x8A: return char(0x9A);
    case 0x8C: return char(0x9C);
    case 0x8E: return char(0x9E);
    case 0x9F: return char(0xFF);
    default: return c;
    }
}

using ByteTable = std::array<char, 256>;

// Each byte of one code page as the byte of the other that stands for the same character, or "?".
ByteTable byteTable(const char *to, const char *from)
{
    ByteTable table{};
    IconvConverter converter(to, from);
    for (int b = 0; b < 256; ++b) {
        table[size_t(b)] = '?';
        if (!converter.Valid())
            continue;
        const char in[1] = {char(b)};
        char out[8];
        const char *inPtr = in;
        size_t inLeft = 1;
        char *outPtr = out;
        size_t outLeft = sizeof out;
        converter.Reset();
        if (converter.Run(inPtr, inLeft, outPtr, outLeft) && inLeft == 0 && outPtr - out == 1)
            table[size_t(b)] = out[0];
    }
    return table;
}

std::string mapBytes(const std::string &s, const ByteTable &table)
{
    std::string out(s.size(), '\0');
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = table[static_cast<unsigned char>(s[i])];
    return out;
}

} // namespace

std::string strUpper(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        c = upper8(c);
    return out;
}

std::string strLower(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        c = lower8(c);
    return out;
}

std::string strOemAnsi(const std::string &s)
{
    static const ByteTable table = byteTable("CP1252", "CP850");
    return mapBytes(s, table);
}

std::string strAnsiOem(const std::string &s)
{
    static const ByteTable table = byteTable("CP850", "CP1252");
    return mapBytes(s, table);
}
