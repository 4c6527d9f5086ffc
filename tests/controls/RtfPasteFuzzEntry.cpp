// Fuzz entry point of a paste into a notes field: the input is what another program put on the
// clipboard as rich text, taken as it comes (the paste itself decides whether it is RTF). Built
// only with -DQUORVEL_FUZZ. The input's first byte picks the clipboard type it arrives under and
// the room the field has; the rest is the clipboard's data. Every paste ends without a crash, a
// hang or runaway memory, and the field never holds more characters than its room.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "controls/LrRichEdit.h"

#include <QApplication>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QApplication>();
    if (size == 0)
        return 0;
    static const char *const types[] = {"text/rtf", "application/rtf", "text/richtext"};
    const uint8_t choice = data[0];
    const QByteArray clip(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    QMimeData mime;
    mime.setData(QLatin1String(types[choice % 3]), clip);
    // Some programs offer the text as well; the field then has a second way in.
    if (choice & 0x04)
        mime.setText(QString::fromLatin1(clip.left(64)));
    TLrRichEdit edit;
    // No limit, or a field with a few characters of room.
    const int maxLength = choice & 0x08 ? 12 + (choice >> 4) : 0;
    edit.SetMaxLength(maxLength);
    edit.SetText("before after");
    edit.SetSelection(7, 7, false);
    edit.insertFromMimeData(&mime);
    if (maxLength > 0 && edit.document()->characterCount() - 1 > maxLength)
        std::abort();
    // A second paste over what the first one brought.
    edit.SetSelection(0, edit.document()->characterCount() - 1, false);
    edit.insertFromMimeData(&mime);
    if (maxLength > 0 && edit.document()->characterCount() - 1 > maxLength)
        std::abort();
    return 0;
}
#endif
