// Fuzz entry point of the chaining of Ogg files: every input has the set-up of its first stream
// read and is appended twice to one chained file, without a crash, a hang or unbounded memory.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "base/Classes.h"
#include "conversion/OggChain.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string file = FuzzFolder() + "input.ogg";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                  static_cast<std::streamsize>(size));
    ReadOggStreamSetup(file);
    TMemoryStream out;
    uint32_t serial = 1;
    int error = 0;
    AppendOggLink(file, out, serial, error);
    AppendOggLink(file, out, serial, error);
    return 0;
}
#endif
