// The self-playing stub: plays the audio appended to its own executable on the default sound
// device. With --dump-pcm FILE it writes the PCM it would play into FILE instead.
#include "StubDecoders.h"
#include "StubPayload.h"
#include "StubSinks.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    std::string dump;
    if (argc == 3 && std::strcmp(argv[1], "--dump-pcm") == 0) {
        dump = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--dump-pcm FILE]\n", argv[0]);
        return 2;
    }
    std::FILE *self = std::fopen("/proc/self/exe", "rb");
    if (!self) {
        std::fprintf(stderr, "Cannot read the program file.\n");
        return 1;
    }
    const Payload payload = FindPayload(self);
    std::unique_ptr<PcmSink> sink = dump.empty() ? MakeDeviceSink() : MakeFileSink(dump);
    bool ok = false;
    switch (payload.Kind) {
    case PayloadKind::Wav: ok = PlayWav(self, payload, *sink); break;
    case PayloadKind::Mp3: ok = PlayMp3(self, payload, *sink); break;
    case PayloadKind::None: std::fprintf(stderr, "No message is attached to this program.\n"); break;
    }
    std::fclose(self);
    if (payload.Kind != PayloadKind::None && !ok)
        std::fprintf(stderr, "The message cannot be played.\n");
    return ok ? 0 : 1;
}
