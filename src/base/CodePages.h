#pragma once
// Windows code pages: the code page of a font character set, the name iconv knows a code page by,
// and an iconv converter that closes itself and decodes without losing the rest of a text at a
// bad byte.
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The code page of a Windows font character set number (ANSI 0 -> 1252, symbol 2 -> 42,
// Russian 204 -> 1251, ...); 0 for a number that names none.
uint32_t CodePageOfCharSet(uint32_t charSet);

// "CP1252", "ISO-8859-2", "EUC-JP", "UTF-8", ... for a Windows code page number.
std::string IconvCodePageName(uint32_t codePage);

class IconvConverter {
public:
    IconvConverter(const std::string &to, const std::string &from);
    ~IconvConverter();
    IconvConverter(const IconvConverter &) = delete;
    IconvConverter &operator=(const IconvConverter &) = delete;

    // False when iconv does not know one of the two encodings.
    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
    // Back to the initial shift state.
    void Reset();
    // Converts as much as possible; false with errno set where it had to stop.
    bool Run(const char *&in, size_t &inLeft, char *&out, size_t &outLeft);
    // Decodes bytes with a converter to "UTF-16LE": a byte that starts an undefined or cut-off
    // sequence becomes one U+FFFD, and decoding goes on after it.
    std::u16string DecodeToUtf16(const char *bytes, size_t size);

private:
    // True when the bytes convert from the initial shift state without an error.
    bool ConvertsCleanly(const char *bytes, size_t size);
    iconv_t FHandle;
};
