// Fuzz entry point of the MP3 file information: the ID3v2 skip, the frame search, the Xing header
// and the ID3v1 tag. Built only with -DQUORVEL_FUZZ, for example with
// clang++ -std=c++20 -fsanitize=fuzzer,address -DQUORVEL_FUZZ -Isrc on this file and the
// conversion, Components/Uc, base and platform sources, with the flags of pkg-config Qt6Core.
// Every input is read without a crash, a hang or a read outside the input.
#ifdef QUORVEL_FUZZ
#include "base/Classes.h"
#include "conversion/AudioInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    TAudioInfo info;
    // The whole input, and the input read from its second byte with a size that claims more.
    stream.SetPosition(0);
    info.LoadFromStream(stream, static_cast<int64_t>(size));
    if (size > 1) {
        stream.SetPosition(1);
        info.LoadFromStream(stream, static_cast<int64_t>(size) + 100);
    }
    const TMpegFrameHdr &h = info.FrameHdr();
    volatile size_t sink = h.GetVersionStr().size() + h.GetLayerStr().size() + h.GetChannelModeStr().size() +
                           h.GetEmphasisStr().size() + h.GetChannelModeExtStr().size();
    (void)sink;
    return 0;
}
#endif
