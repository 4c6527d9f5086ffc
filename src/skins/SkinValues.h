#pragma once
// The value forms of a skin definition. Each reader takes the items of one key and throws
// ESkinValueError when an item is missing or is not the number the form asks for.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Exceptions.h"

class ESkinValueError : public Exception {
    using Exception::Exception;
};

struct SkinPosition {
    int Left = 0, Top = 0;
};

struct SkinBounds {
    int Left = 0, Top = 0, Height = 0, Width = 0;
};

struct SkinSwitchedBounds {
    SkinBounds Bounds;
    bool On = false; // the switch is exactly "on"
};

struct SkinFontValue {
    std::string Name;
    int Size = 0;          // already scaled to the window's pixels per inch
    bool Bold = false;     // the style item is exactly "Bold"
    std::string FontFile;  // empty when the item is "off"
};

struct SkinLogo {
    SkinBounds Bounds;
    bool UserLogo = true; // false when the fifth item is exactly "off"
};

// A decimal integer (optionally signed, or "$" / "0x" hexadecimal as the class library reads
// integers) that fits 32 bits.
int SkinInteger(const std::string &item);
// Item k, or the error when the value has fewer items.
const std::string &SkinItem(const std::vector<std::string> &items, size_t k);

SkinPosition ReadSkinPosition(const std::vector<std::string> &items);
// Left, top, height, width, in this order. A negative height or width becomes 0.
SkinBounds ReadSkinBounds(const std::vector<std::string> &items);
SkinSwitchedBounds ReadSkinSwitchedBounds(const std::vector<std::string> &items);
// RRGGBB, red first, into 0x00BBGGRR; missing digit pairs count as 0.
uint32_t ReadSkinColour(const std::vector<std::string> &items);
// A hexadecimal number in the colour value's own order, as a ticker colour code "<decimal>%".
std::string ReadSkinTickerCode(const std::vector<std::string> &items);
// Name, size, style, font file; the size is multiplied by formPPI / screenPPI (single precision)
// and truncated.
SkinFontValue ReadSkinFont(const std::vector<std::string> &items, int formPPI, int screenPPI);
SkinLogo ReadSkinLogo(const std::vector<std::string> &items);
