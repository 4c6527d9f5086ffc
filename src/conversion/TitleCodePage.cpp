/*
 * Converts between QString text and code page bytes; the UTF-8 forms pass through QString both
 * ways, so FromText and ToText alone settle how characters map.
 */
#include "conversion/TitleCodePage.h"

#include "Components/Uc/UcSystem.h"

#include <QList>

namespace TitleCodePage {

std::string FromText(const QString &text, QString *unstorable)
{
    const std::string bytes = WideStringToStringEx(QStringToWide(text), CodePage);
    if (unstorable) {
        unstorable->clear();
        // Walking code points keeps a surrogate pair together as one listed character.
        for (const char32_t c : text.toUcs4()) {
            const QString one = QString::fromUcs4(&c, 1);
            const WideString w = QStringToWide(one);
            const bool fits = w.size() == 1 && IsWideCharMappableToCodePage(w[0], CodePage);
            if (!fits && c != U'?' && !unstorable->contains(one))
                *unstorable += one;
        }
    }
    return bytes;
}

QString ToText(const std::string &bytes)
{
    return WideToQString(StringToWideStringEx(bytes, CodePage));
}

std::string ToUtf8(const std::string &bytes) { return ToText(bytes).toStdString(); }

std::string FromUtf8(const std::string &utf8) { return FromText(QString::fromStdString(utf8)); }

std::string CleanName(const std::string &bytes)
{
    std::string out = bytes;
    for (char &c : out) {
        // Compared unsigned, since a signed char would put 0xE9 (é) below 0x20 and blank it.
        const auto u = static_cast<unsigned char>(c);
        // Bytes are replaced one for one, so the length stays: "a|b" becomes "a b".
        if (c == '|' || c == '%' || u < 0x20 || u == 0x7F)
            c = ' ';
    }
    return out;
}

} // namespace TitleCodePage
