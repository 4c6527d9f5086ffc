// Fuzz entry point of the image readers of the skin components, built by scripts/fuzz.sh: the
// first byte chooses the reader (the 32-bit TGA reader, the layer's TGA and alpha streams, BMP,
// mask BMP, JPEG), the rest is the file. Refused files raise the format error or leave the layer
// empty; nothing may crash, hang or allocate beyond the size caps.
#ifdef QUORVEL_FUZZ
#include "base/Exceptions.h"
#include "dormant/BmpCodec.h"
#include "dormant/JpegCodec.h"
#include "dormant/LeBytes.h"
#include "dormant/MvBackgroundLayer.h"
#include "skins/TgaImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    LeReader in(bytes);
    TMvBackgroundLayer layer;
    try {
        switch (data[0] % 6) {
        case 0: {
            const TgaImage::LoadResult r = TgaImage::Load(bytes);
            if (r.Image)
                TgaImage::Save(*r.Image);
            break;
        }
        case 1:
            layer.LoadFromTGAStream(in);
            break;
        case 2:
            layer.LoadFromAlphaStream(in);
            break;
        case 3:
            layer.LoadFromBMPStream(in);
            layer.LoadFromMSKStream(in);
            break;
        case 4:
            BmpCodec::Read(in);
            break;
        default:
            layer.LoadFromJPGStream(in);
            break;
        }
        if (!layer.GetEmpty()) {
            QByteArray out;
            LeWriter writer(out);
            layer.SaveToAlphaStream(writer);
            layer.SaveToBMPStream(writer);
            layer.SaveToMSKStream(writer);
        }
    } catch (const Exception &) {
    }
    return 0;
}
#endif
