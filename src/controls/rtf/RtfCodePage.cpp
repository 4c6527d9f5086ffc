/*
 * Maps font character sets to Windows code pages and converts text between those pages and UTF-16
 * through iconv. Decoding and encoding share one process-wide cache of converters, and both hold
 * its mutex from the lookup to the end of the conversion, because the cached converter itself is
 * in use until then. An unavailable page makes decoding fall back to 1252 and then to Latin-1,
 * whereas encoding reports failure.
 */
#include "controls/rtf/RtfCodePage.h"

#include "base/CodePages.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace rtf {

int CodePageOfCharset(int charset)
{
    // Symbol fonts: bytes are passed through as Latin-1 glyph codes. Unknown numbers give 0.
    if (charset == 2)
        return 1252;
    return charset < 0 ? 0 : static_cast<int>(CodePageOfCharSet(static_cast<uint32_t>(charset)));
}

bool IsDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

namespace {

// One converter per direction and code page, opened on first use and kept for the process.
struct ConverterCache {
    std::mutex lock;
    std::map<std::pair<int, bool>, std::unique_ptr<IconvConverter>> converters;

    // nullptr when iconv does not know the code page.
    IconvConverter *get(int codePage, bool decode)
    {
        // A converter that failed to open stays in its slot, so later calls get nullptr without
        // another attempt to open it.
        auto &slot = converters[std::make_pair(codePage, decode)];
        if (!slot) {
            const std::string name = IconvCodePageName(static_cast<uint32_t>(codePage));
            slot = decode ? std::make_unique<IconvConverter>("UTF-16LE", name)
                          : std::make_unique<IconvConverter>(name, "UTF-16LE");
        }
        return slot->Valid() ? slot.get() : nullptr;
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
    IconvConverter *converter = c.get(codePage, true);
    if (!converter && codePage != 1252)
        converter = c.get(1252, true);
    if (!converter)
        return QString::fromLatin1(bytes);
    return QString::fromStdU16String(converter->DecodeToUtf16(bytes.constData(), size_t(bytes.size())));
}

bool EncodeCharInCodePage(char16_t ch, int codePage, QByteArray &out)
{
    out.clear();
    if (codePage == 0)
        codePage = 1252;
    // Half of a surrogate pair is no character by itself, so it is refused before a converter is
    // looked up.
    if (ch >= 0xD800 && ch <= 0xDFFF)
        return false;
    ConverterCache &c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    IconvConverter *converter = c.get(codePage, false);
    if (!converter)
        return false;
    // The converter is shared between calls, so what an earlier conversion left in it is cleared
    // first.
    converter->Reset();
    const char16_t source = ch;
    const char *in = reinterpret_cast<const char *>(&source);
    size_t inLeft = 2;
    char buffer[8];
    char *o = buffer;
    size_t outLeft = sizeof buffer;
    if (!converter->Run(in, inLeft, o, outLeft))
        return false;
    // The length is what outLeft lost: a two-byte character leaves 6 of the 8 bytes, so out gets
    // 2.
    out = QByteArray(buffer, int(sizeof buffer - outLeft));
    return !out.isEmpty();
}

} // namespace rtf
