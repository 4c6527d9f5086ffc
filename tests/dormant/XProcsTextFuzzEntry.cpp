// Fuzz entry point of the utility routines that take typed or stored text: the calculator, the
// clean-up of numbers, dates, times and telephone numbers, search and replace, and the reader of
// initialisation values. The first byte chooses the routine; the rest is its text. Built by
// scripts/fuzz.sh.
#ifdef QUORVEL_FUZZ
#include "base/Exceptions.h"
#include "dormant/xProcs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    try {
        switch (data[0] % 7) {
        case 0:
            (void)fltCalc(text);
            break;
        case 1:
            (void)strNiceNum(text);
            (void)strNiceTime(text);
            break;
        case 2:
            (void)strNiceDateDefault(text, "10/05/2004");
            break;
        case 3:
            (void)comNormPhone(text);
            break;
        case 4: {
            // Text, search and replacement separated by zero bytes; every option set in turn.
            std::string rest = text;
            const std::string s = strToken(rest, '\0');
            const std::string search = strToken(rest, '\0');
            for (int options = 0; options < 8; ++options) {
                std::string work = s;
                strSearchReplace(work, search, rest, options);
                std::string changed = s;
                strChange(changed, search, rest);
                (void)strChangeU(s, search, rest);
            }
            break;
        }
        case 5: {
            const QString name = QDir::temp().filePath(QStringLiteral("xprocs-fuzz-%1.ini").arg(QCoreApplication::applicationPid()));
            QFile file(name);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                file.write(text.data(), qint64(text.size()));
                file.close();
                if (strProfile(name.toStdString(), "Main", "Key", "d").size() > 254)
                    std::abort();
                (void)strFileLoad(name.toStdString());
            }
            break;
        }
        default:
            (void)strSoundex(text);
            (void)strTokenCount(text, ';');
            (void)strTokenAt(text, ';', 3);
            if (strDecrypt(strEncrypt(text, 4711), 4711) != text)
                std::abort();
            break;
        }
    } catch (const Exception &) {
    }
    return 0;
}
#endif
