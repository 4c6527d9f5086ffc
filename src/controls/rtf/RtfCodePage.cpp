#include "controls/rtf/RtfCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace rtf {

int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return 1252; // symbol fonts: bytes are passed through as Latin-1 glyph codes
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}

bool IsDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

static std::string IconvName(int codePage)
{
    switch (codePage) {
    case 10000: return "MACINTOSH";
    case 1361: return "JOHAB";
    case 65001: return "UTF-8";
    default: return "CP" + std::to_string(codePage);
    }
}

namespace {

// One converter per direction and code page, opened on first use and kept for the process.
struct ConverterCache {
    std::mutex lock;
    std::map<std::pair<int, bool>, iconv_t> converters;

    iconv_t get(int codePage, bool decode)
    {
        auto key = std::make_pair(codePage, decode);
        auto it = converters.find(key);
        if (it != converters.end())
            return it->second;
        std::string name = IconvName(codePage);
        iconv_t cd = decode ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
        converters[key] = cd;
        return cd;
    }
};

ConverterCache &cache()
{
    static ConverterCache instance;
    return instance;
}

} // namespace

QString DecodeCodePage(const QByteArray &bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    if (codePage == 0)
        codePage = 1252;
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    ConverterCache &c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    iconv_t cd = c.get(codePage, true);
    if (cd == (iconv_t)-1 && codePage != 1252)
        cd = c.get(1252, true);
    if (cd == (iconv_t)-1)
        return QString::fromLatin1(bytes);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QString result;
    result.reserve(bytes.size());
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char16_t buffer[1024];
    while (inLeft > 0) {
        char *out = reinterpret_cast<char *>(buffer);
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
        result.append(reinterpret_cast<const QChar *>(buffer), int((sizeof buffer - outLeft) / 2));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // An invalid or incomplete sequence: one replacement character per offending byte.
            result.append(QChar(0xFFFD));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return result;
}

bool EncodeCharInCodePage(char16_t ch, int codePage, QByteArray &out)
{
    out.clear();
    if (codePage == 0)
        codePage = 1252;
    if (ch >= 0xD800 && ch <= 0xDFFF)
        return false;
    ConverterCache &c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    iconv_t cd = c.get(codePage, false);
    if (cd == (iconv_t)-1)
        return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char16_t source = ch;
    char *in = reinterpret_cast<char *>(&source);
    size_t inLeft = 2;
    char buffer[8];
    char *o = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1))
        return false;
    out = QByteArray(buffer, int(sizeof buffer - outLeft));
    return !out.isEmpty();
}

} // namespace rtf
