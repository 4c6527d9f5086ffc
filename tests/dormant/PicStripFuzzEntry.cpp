// Fuzz entry point of the picture strip's stream reader (its table and both embedded BMP files),
// built by scripts/fuzz.sh. An accepted strip is reordered, edited and written back, and the bytes
// written must read back.
#ifdef QUORVEL_FUZZ
#include "base/Exceptions.h"
#include "dormant/LeBytes.h"
#include "dormant/MvPicContainer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TMvPicContainer strip;
    try {
        LeReader in(bytes);
        strip.LoadFromStream(in);
    } catch (const Exception &) {
        if (strip.PicCount != 0)
            std::abort();
        return 0;
    }
    if (strip.PicCount > 1) {
        strip.BringToFront(0);
        strip.MoveUp(strip.PicCount - 1);
        strip.SetTransparent(0, !strip.GetTransparent(0));
        strip.DelBitmap(strip.PicCount / 2);
    }
    QByteArray out;
    LeWriter writer(out);
    strip.SaveToStream(writer);
    TMvPicContainer back;
    LeReader again(out);
    back.LoadFromStream(again); // what was written must read back
    if (back.PicCount != strip.PicCount || !again.AtEnd())
        std::abort();
    return 0;
}
#endif
