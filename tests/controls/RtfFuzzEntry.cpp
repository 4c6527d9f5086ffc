// Fuzz entry point of the RTF reader and writer, built by scripts/fuzz.sh (CMake option
// QUORVEL_FUZZ). Every input must be read and written back without a crash, a hang or runaway
// memory.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "controls/rtf/RtfReader.h"
#include "controls/rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QGuiApplication>();
    QByteArray input = QByteArray("{\\rtf1 ") + QByteArray(reinterpret_cast<const char *>(data), int(size));
    QTextDocument doc;
    QTextCursor cursor(&doc);
    rtf::ReadRtf(input, cursor);
    const QByteArray written = rtf::WriteRtf(&doc);
    QTextDocument again;
    QTextCursor second(&again);
    rtf::ReadRtf(written, second);
    return 0;
}
#endif
