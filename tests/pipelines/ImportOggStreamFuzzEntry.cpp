// Fuzz entry point of what an import reads of a foreign Ogg Vorbis file before taking it: its
// rate, channels, links, streams, length, TITLE comment and stream set-up, and the first Vorbis
// stream taken out of a file of several. Built only with -DQUORVEL_FUZZ. Every input is read
// without a crash, a hang or unbounded memory; a stream is always joinable with itself exactly
// when it was read as valid and has one link and one stream; a stream taken out is one stream.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "conversion/pipelines/ImportOggStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string file = FuzzFolder() + "input.ogg";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                  static_cast<std::streamsize>(size));
    const TOggStreamFacts facts = ReadOggStreamFacts(file);
    if (facts.Joinable(facts) != (facts.Valid && facts.Links == 1 && facts.Streams == 1))
        std::abort();
    const std::string first = FuzzFolder() + "first.ogg";
    if (ExtractFirstVorbisStream(file, first) && ReadOggStreamFacts(first).Streams > 1)
        std::abort();
    return 0;
}
#endif
