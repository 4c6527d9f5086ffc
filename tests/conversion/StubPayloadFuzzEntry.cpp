// Fuzz entry point of the self-playing stub's payload reader: the input is a whole self-playing
// file (the stub's ELF image, then a WAV file or an MP3 file after its "UUUU" header). Built only
// with -DQUORVEL_FUZZ, with the stub's payload source. Every input is read without a crash or a
// hang; a payload found lies within the file, and the PCM data found lies within the payload in
// whole frames of 8- or 16-bit samples.
#ifdef QUORVEL_FUZZ
#include "stub/StubPayload.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::FILE *file = std::tmpfile();
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fflush(file);
    const auto total = static_cast<int64_t>(size);
    (void)ElfImageEnd(file);
    const Payload payload = FindPayload(file);
    if (payload.Kind != PayloadKind::None &&
        (payload.Offset < 0 || payload.Size < 0 || payload.Offset + payload.Size != total))
        std::abort();
    if (payload.Kind == PayloadKind::Wav) {
        const WavData wav = ReadWavData(file, payload.Offset, payload.Size);
        if (wav.Ok) {
            const int64_t frame = static_cast<int64_t>(wav.Channels) * wav.Bits / 8;
            if ((wav.Bits != 8 && wav.Bits != 16) || wav.Channels < 1 || wav.SampleRate <= 0 || frame <= 0 ||
                wav.DataOffset < payload.Offset || wav.DataSize < 0 || wav.DataSize % frame != 0 ||
                wav.DataOffset + wav.DataSize > total)
                std::abort();
        }
    }
    std::fclose(file);
    return 0;
}
#endif
