#include "base/CodePages.h"

#include <cerrno>

uint32_t CodePageOfCharSet(uint32_t charSet)
{
    switch (charSet) {
    case 0: return 1252;    // ANSI
    case 2: return 42;      // symbol
    case 77: return 10000;  // Macintosh
    case 128: return 932;   // Shift-JIS
    case 129: return 949;   // Hangeul
    case 130: return 1361;  // Johab
    case 134: return 936;   // GB2312
    case 136: return 950;   // Big5
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 163: return 1258;  // Vietnamese
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Russian
    case 222: return 874;   // Thai
    case 238: return 1250;  // Eastern Europe
    case 255: return 437;   // OEM
    default: return 0;
    }
}

std::string IconvCodePageName(uint32_t codePage)
{
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    switch (codePage) {
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 10000: return "MACINTOSH";
    case 1361: return "JOHAB";
    case 50220: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 51936: return "EUC-CN";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65001: return "UTF-8";
    default: return "CP" + std::to_string(codePage);
    }
}

IconvConverter::IconvConverter(const std::string &to, const std::string &from)
    : FHandle(iconv_open(to.c_str(), from.c_str()))
{
}

IconvConverter::~IconvConverter()
{
    if (Valid())
        iconv_close(FHandle);
}

void IconvConverter::Reset() { iconv(FHandle, nullptr, nullptr, nullptr, nullptr); }

bool IconvConverter::Run(const char *&in, size_t &inLeft, char *&out, size_t &outLeft)
{
    return iconv(FHandle, const_cast<char **>(&in), &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
}

bool IconvConverter::ConvertsCleanly(const char *bytes, size_t size)
{
    Reset();
    char buffer[4096];
    while (size > 0) {
        char *op = buffer;
        size_t outLeft = sizeof buffer;
        const char *before = bytes;
        if (Run(bytes, size, op, outLeft))
            break;
        if (errno != E2BIG || (bytes == before && op == buffer))
            return false;
    }
    return true;
}

std::u16string IconvConverter::DecodeToUtf16(const char *bytes, size_t size)
{
    Reset();
    std::u16string out;
    out.reserve(size);
    const char *in = bytes;
    size_t inLeft = size;
    const char *resumed = in; // where the converter last started from its initial state
    char buffer[8192];
    while (inLeft > 0) {
        char *op = buffer;
        size_t outLeft = sizeof buffer;
        const bool ok = Run(in, inLeft, op, outLeft);
        const int error = errno;
        const size_t produced = size_t(op - buffer) / 2;
        for (size_t k = 0; k < produced; ++k)
            out += static_cast<char16_t>(uint8_t(buffer[2 * k]) | (uint8_t(buffer[2 * k + 1]) << 8));
        if (ok)
            break;
        if (error == E2BIG && produced > 0)
            continue;
        out += u'\uFFFD';
        if (error != EILSEQ && error != EINVAL)
            break;
        // Normally the converter stops at the first byte of the bad sequence, which is then
        // stepped over. Some (glibc's CP949 on A2 E8) step over the bad sequence themselves, at
        // the end of the input too: then what they passed does not convert on its own, and
        // decoding goes on where they stopped.
        const bool swallowed = in > resumed && !ConvertsCleanly(resumed, size_t(in - resumed));
        if (!swallowed && inLeft > 0) {
            ++in;
            --inLeft;
        }
        Reset();
        resumed = in;
    }
    return out;
}
